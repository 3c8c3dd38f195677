<!DOCTYPE html>
<html>
<% html_header(); %>
<body>
<h1>Date, time and address filter</h1>
<p>Time zone: <span id="timezone"><% nvram_get(Time.TimeZone); %></span></p>
<p>Address filter: <span id="filter"><% nvram_get(Network.Filter.Enabled); %></span>,
policy <span id="policy"><% nvram_get(Network.Filter.Input.Policy); %></span>:
<span id="addresses"><% nvram_get(Network.Filter.Input.AcceptAddresses); %></span></p>
<p><a href="/index.asp">Home</a></p>
</body>
</html>
