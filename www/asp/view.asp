<!DOCTYPE html>
<html>
<% html_header(); %>
<body>
<h1>Live view</h1>
<p><img id="live" src="/video.mjpg" alt="Live video" width="640"></p>
<p>Pictures shown: <span id="changes">0</span></p>
<canvas id="sample" width="64" height="48" hidden></canvas>
<p>Megapixel mode: <span id="mega"><% mega_mode(); %></span></p>
<p><a href="/index.asp">Home</a></p>
<script type="text/javascript">
// A browser that cannot show the motion-JPEG stream gets a still image, refreshed.
document.getElementById("live").onerror = function () {
    var img = this;
    img.onerror = null;
    setInterval(function () { img.src = "/image.jpg?" + new Date().getTime(); }, 1000);
};
// Counts the pictures that differ from the one before, so a viewer sees the stream is live.
(function () {
    var img = document.getElementById("live"), last = null, changes = 0;
    var sample = document.getElementById("sample").getContext("2d");
    setInterval(function () {
        if (!img.naturalWidth)
            return;
        sample.drawImage(img, 0, 0, 64, 48);
        var d = sample.getImageData(0, 0, 64, 48).data, sum = 0;
        for (var i = 0; i < d.length; i += 3)
            sum = (sum * 31 + d[i]) % 1000000007;
        if (last !== null && sum !== last)
            document.getElementById("changes").textContent = ++changes;
        last = sum;
    }, 200);
})();
</script>
</body>
</html>
