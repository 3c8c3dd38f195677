<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>Live view</title>
<link rel="stylesheet" href="/newui/css/style.css">
<script type="text/javascript" src="/asp/var.js"></script>
</head>
<body>
<h1>Live view</h1>
<p><img id="live" src="/image/jpeg.cgi" alt="Snapshot" width="640"></p>
<p id="web-info"></p>
<p><a href="/index-2.asp">Home</a></p>
<script type="text/javascript">
// The camera's web-info text needs no login; a snapshot may, as the camera is set.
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
