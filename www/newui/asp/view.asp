<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>Live view</title>
<link rel="stylesheet" href="/newui/css/style.css">
<script type="text/javascript" src="/asp/var.js"></script>
<script type="text/javascript" src="/js/Kirop.js"></script>
</head>
<body>
<h1>Live view</h1>
<p><img id="live" alt="Snapshot" width="640"></p>
<p id="size"></p>
<p>Logged in as <span id="group"></span></p>
<p id="web-info"></p>
<p><a href="/index-2.asp">Log in again</a></p>
<script type="text/javascript">
// A snapshot a second, each URL signed with the session of the login page.
var live = document.getElementById("live");
live.onload = function () {
    document.getElementById("size").textContent = live.naturalWidth + "x" + live.naturalHeight;
    setTimeout(function () { live.src = Kirop.sign("/image/jpeg.cgi"); }, 1000);
};
// The session's own group, through a signed request; the pictures follow it, since the camera
// refuses a signed request older than the last one it took.
var verify = new XMLHttpRequest();
verify.onloadend = function () {
    var line = verify.status == 200 ? verify.responseText.split("\r\n")[0] : "";
    document.getElementById("group").textContent = line.indexOf("group=") == 0 ? line.substring(6) : "nobody";
    live.src = Kirop.sign("/image/jpeg.cgi");
};
verify.open("GET", Kirop.sign("/users/verify.cgi"));
verify.send();
// The camera's web-info text needs no login.
var request = new XMLHttpRequest();
request.onload = function () {
    var line = request.responseText.split("\r\n")[0];
    document.getElementById("web-info").textContent = line.replace(/^info=/, "");
};
request.open("GET", "/querywebinfo.cgi");
request.send();
</script>
</body>
</html>
