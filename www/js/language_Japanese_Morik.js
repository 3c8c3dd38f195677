// Texts of the Japanese_Morik pages, by index; this web root shows them in English.
var language = [
    "Network camera",
    "Live view",
    "On-screen text",
    "Home",
    "Save"
];
