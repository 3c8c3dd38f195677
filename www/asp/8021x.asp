<!DOCTYPE html>
<html>
<% html_header(); %>
<body>
<h1>802.1X</h1>
<p>CA certificate: <span id="cacert"><% nvram_get(Network.8021X.TLSCA); %></span></p>
<p>Client certificate: <span id="clientcert"><% nvram_get(Network.8021X.TLSClientCert); %></span></p>
<p>Client key: <span id="clientkey"><% nvram_get(Network.8021X.TLSClientKey); %></span></p>
<p><a href="/index.asp">Home</a></p>
</body>
</html>
