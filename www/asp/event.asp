<!DOCTYPE html>
<html>
<% html_header(); %>
<body>
<h1>Events</h1>
<table>
<tr><th>Rule</th><th>Name</th><th>Enabled</th><th>Priority</th><th>Week</th><th>Start</th><th>Duration</th></tr>
<tr><td>1</td><td id="e1"><% nvram_get(Event.E1.Name); %></td><td><% nvram_get(Event.E1.Enabled); %></td><td><% nvram_get(Event.E1.Priority); %></td><td><% nvram_get(Event.E1.Weekdays); %></td><td><% nvram_get(Event.E1.Starttime); %></td><td><% nvram_get(Event.E1.Duration); %></td></tr>
<tr><td>2</td><td id="e2"><% nvram_get(Event.E2.Name); %></td><td><% nvram_get(Event.E2.Enabled); %></td><td><% nvram_get(Event.E2.Priority); %></td><td><% nvram_get(Event.E2.Weekdays); %></td><td><% nvram_get(Event.E2.Starttime); %></td><td><% nvram_get(Event.E2.Duration); %></td></tr>
<tr><td>3</td><td id="e3"><% nvram_get(Event.E3.Name); %></td><td><% nvram_get(Event.E3.Enabled); %></td><td><% nvram_get(Event.E3.Priority); %></td><td><% nvram_get(Event.E3.Weekdays); %></td><td><% nvram_get(Event.E3.Starttime); %></td><td><% nvram_get(Event.E3.Duration); %></td></tr>
</table>
<p><a href="/index.asp">Home</a></p>
</body>
</html>
