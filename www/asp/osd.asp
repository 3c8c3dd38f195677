<!DOCTYPE html>
<html>
<% html_header(); %>
<body>
<h1>On-screen text</h1>
<form action="/config.cgi" method="get">
<input type="hidden" name="action" value="update">
<input type="hidden" name="redirect" value="asp/osd.asp">
<p>Show text:
<select name="Image.I0.Text.Enabled">
<option value="yes" <% nvram_match(Image.I0.Text.Enabled, yes, selected); %>>On</option>
<option value="no" <% nvram_invmatch(Image.I0.Text.Enabled, yes, selected); %>>Off</option>
</select></p>
<p>Text: <input type="text" id="text" name="Image.I0.Text.UTF8String" maxlength="63" value="<% osdstr(); %>"></p>
<p>Now: <span id="state"><% nvram_choice(Image.I0.Text.Enabled, yes, "shown", "hidden"); %></span></p>
<p><input type="submit" value="Save"></p>
</form>
<p><a href="/index.asp">Home</a></p>
</body>
</html>
