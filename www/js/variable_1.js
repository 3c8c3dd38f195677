// Values of layout style 1.
var layout_style = "1";
