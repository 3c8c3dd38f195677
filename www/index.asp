<!DOCTYPE html>
<html>
<% html_header(); %>
<body>
<h1 id="heading">Network camera</h1>
<table>
<tr><td>Name</td><td id="name"><% nvram_get(Brand.ProdShortName); %></td></tr>
<tr><td>Model</td><td id="model"><% nvram_get(Brand.ProdNbr); %></td></tr>
<tr><td>Firmware</td><td id="firmware"><% nvram_get(Properties.Firmware.SoftwareVersion); %></td></tr>
<tr><td>Wired link</td><td id="lan"><% lan_status(); %></td></tr>
</table>
<ul>
<li><a href="/asp/view.asp">Live view</a></li>
<li><a href="/asp/osd.asp">On-screen text</a></li>
</ul>
<p id="status">Loading</p>
<script type="text/javascript">
var lan = document.getElementById("lan");
lan.textContent = lan.textContent == "1" ? "connected" : "not connected";
document.getElementById("status").textContent = "Ready";
</script>
</body>
</html>
