<!DOCTYPE html>
<html>
<% html_header(); %>
<body>
<h1>Overlay picture</h1>
<p>Picture: <span id="file"><% nvram_get(OverlayImage.I1.Filename); %></span>
(<span id="size"><% nvram_get(OverlayImage.I1.Resolution); %></span>)</p>
<form action="/overlayimage.cgi" method="post" enctype="multipart/form-data">
<p><input type="file" name="file"> <input type="submit" value="Upload"></p>
</form>
<form action="/setosd.cgi" method="get">
<p>Show picture:
<select name="OverlayImageEnabled">
<option value="yes" <% nvram_match(Image.I0.Overlay.Enabled, yes, selected); %>>On</option>
<option value="no" <% nvram_invmatch(Image.I0.Overlay.Enabled, yes, selected); %>>Off</option>
</select></p>
<p>Place: <input type="text" name="OverlayImageX" size="5" value="<% nvram_get(Image.I0.Overlay.X); %>">
x <input type="text" name="OverlayImageY" size="5" value="<% nvram_get(Image.I0.Overlay.Y); %>"></p>
<p><input type="submit" value="Save"></p>
</form>
<p><a href="/index.asp">Home</a></p>
</body>
</html>
