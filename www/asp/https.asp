<!DOCTYPE html>
<html>
<% html_header(); %>
<body>
<h1>HTTPS</h1>
<p>HTTPS: <span id="enabled"><% nvram_get(HTTPS.Enabled); %></span></p>
<p>Certificate: <span id="certificate"><% nvram_get(HTTPS.CertificateStatus); %></span></p>
<p><a href="/index.asp">Home</a></p>
</body>
</html>
