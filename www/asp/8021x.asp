<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>802.1X</title>
<link rel="stylesheet" href="/css/style_1.css">
</head>
<body>
<h1>802.1X</h1>
<pre id="settings">Loading</pre>
<p><a href="/index.asp">Home</a></p>
<script type="text/javascript">
// The page is sent as it stands: its settings come from the parameter API.
var request = new XMLHttpRequest();
request.onload = function () {
    document.getElementById("settings").textContent = request.responseText;
};
request.open("GET", "/param.cgi?action=list&group=Network.8021X.TLSCA,Network.8021X.TLSClientCert");
request.send();
</script>
</body>
</html>
