<!DOCTYPE html>
<html>
<% html_header(); %>
<body>
<h1>OpenVPN</h1>
<p>Client: <span id="enabled"><% nvram_get(OpenVPN.Enabled); %></span> <span id="status"><% nvram_get(OpenVPN.Status); %></span></p>
<p>Configuration: <span id="config"><% nvram_get(OpenVPN.ConfigFileName); %></span></p>
<p>CA certificate: <span id="cacert"><% nvram_get(OpenVPN.CaFileName); %></span></p>
<p>Client certificate: <span id="clientcert"><% nvram_get(OpenVPN.ClientCertFileName); %></span></p>
<p>Client key: <span id="clientkey"><% nvram_get(OpenVPN.ClientKeyFileName); %></span></p>
<p>TLS key: <span id="tlskey"><% nvram_get(OpenVPN.TLSKeyFileName); %></span></p>
<p>Static key: <span id="statickey"><% nvram_get(OpenVPN.StaticKeyFileName); %></span></p>
<p>PKCS #12 file: <span id="pkc12key"><% nvram_get(OpenVPN.PKC12KeyFileName); %></span></p>
<p><a href="/index.asp">Home</a></p>
</body>
</html>
