<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>Network camera</title>
<link rel="stylesheet" href="/newui/css/style.css">
<script type="text/javascript" src="/asp/var.js"></script>
</head>
<body>
<h1 id="heading">Network camera</h1>
<p>Model <span id="model"></span>, firmware <span id="firmware"></span></p>
<ul>
<li><a href="/newui/asp/view.asp">Live view</a></li>
</ul>
<script type="text/javascript">
document.getElementById("model").textContent = prodnbr;
document.getElementById("firmware").textContent = firmware;
</script>
</body>
</html>
