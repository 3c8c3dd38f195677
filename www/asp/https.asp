<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>HTTPS</title>
<link rel="stylesheet" href="/css/style_1.css">
</head>
<body>
<h1>HTTPS</h1>
<pre id="settings">Loading</pre>
<p><a href="/index.asp">Home</a></p>
<script type="text/javascript">
// The page is sent as it stands: its settings come from the parameter API.
var request = new XMLHttpRequest();
request.onload = function () {
    document.getElementById("settings").textContent = request.responseText;
};
request.open("GET", "/param.cgi?action=list&group=HTTPS.Enabled,HTTPS.CertificateStatus");
request.send();
</script>
</body>
</html>
