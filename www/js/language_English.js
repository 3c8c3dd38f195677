// Texts of the English pages, by index.
var language = [
    "Network camera",
    "Live view",
    "On-screen text",
    "Home",
    "Save"
];
