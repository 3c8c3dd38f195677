<!DOCTYPE html>
<html>
<% html_header(); %>
<body>
<h1>Live view</h1>
<p><img id="live" src="/video.mjpg" alt="Live video" width="640"></p>
<p>Megapixel mode: <span id="mega"><% mega_mode(); %></span></p>
<p><a href="/index.asp">Home</a></p>
<script type="text/javascript">
// A browser that cannot show the motion-JPEG stream gets a still image, refreshed.
document.getElementById("live").onerror = function () {
    var img = this;
    img.onerror = null;
    setInterval(function () { img.src = "/image.jpg?" + new Date().getTime(); }, 1000);
};
</script>
</body>
</html>
