// Script helpers shared by the camera's pages.

// The page's language table; the language file loaded by the page head replaces it.
var language = [];

function getCookie(name) {
    var parts = document.cookie ? document.cookie.split(";") : [];
    for (var i = 0; i < parts.length; i++) {
        var part = parts[i].replace(/^\s+/, "");
        if (part.indexOf(name + "=") == 0)
            return decodeURIComponent(part.substring(name.length + 1));
    }
    return "";
}

function setCookie(name, value) {
    var expires = new Date();
    expires.setFullYear(expires.getFullYear() + 1);
    document.cookie = name + "=" + encodeURIComponent(value) + "; expires=" + expires.toUTCString() + "; path=/";
}

// Rows of the wireless scan table: highlight on hover, copy into the form on click.
function hilite(row) {
    for (var col = 0; col < 6; col++) {
        var cell = document.getElementById("row" + row + col);
        if (cell)
            cell.parentNode.style.backgroundColor = "#c0c0ff";
    }
    return true;
}

function unHilite(row) {
    for (var col = 0; col < 6; col++) {
        var cell = document.getElementById("row" + row + col);
        if (cell)
            cell.parentNode.style.backgroundColor = "";
    }
    return true;
}

function setValues(row) {
    if (typeof wlanNetArray == "undefined" || !wlanNetArray[row])
        return false;
    var ssid = document.getElementById("ssid");
    if (ssid)
        ssid.value = wlanNetArray[row][1];
    var channel = document.getElementById("channel");
    if (channel)
        channel.value = wlanNetArray[row][3];
    return true;
}
