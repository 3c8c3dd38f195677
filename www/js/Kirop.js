// The Kirop login in the browser: a challenge, a login password made from it, then URLs signed
// with the session's private key (HMAC-MD5, upper-case hexadecimal).
var Kirop = (function () {
    function utf8(text) {
        return unescape(encodeURIComponent(text));
    }

    // MD5 of a byte string (characters 0-255), as a byte string.
    function md5(bytes) {
        var k = [], s = [7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21];
        for (var i = 0; i < 64; i++)
            k[i] = Math.floor(Math.abs(Math.sin(i + 1)) * 4294967296) | 0;
        var n = bytes.length, words = [];
        for (i = 0; i < n; i++)
            words[i >> 2] |= bytes.charCodeAt(i) << ((i % 4) * 8);
        words[n >> 2] |= 0x80 << ((n % 4) * 8);
        var total = (((n + 8) >> 6) + 1) * 16;
        for (i = 0; i < total; i++)
            words[i] |= 0;
        words[total - 2] = n * 8;
        var h = [0x67452301, 0xefcdab89 | 0, 0x98badcfe | 0, 0x10325476];
        for (var b = 0; b < total; b += 16) {
            var a = h[0], bb = h[1], c = h[2], d = h[3];
            for (i = 0; i < 64; i++) {
                var f, g, r = i >> 4;
                if (r === 0) { f = (bb & c) | (~bb & d); g = i; }
                else if (r === 1) { f = (d & bb) | (~d & c); g = (5 * i + 1) % 16; }
                else if (r === 2) { f = bb ^ c ^ d; g = (3 * i + 5) % 16; }
                else { f = c ^ (bb | ~d); g = (7 * i) % 16; }
                var t = d, x = (a + f + k[i] + words[b + g]) | 0, sh = s[r * 4 + (i % 4)];
                d = c;
                c = bb;
                bb = (bb + ((x << sh) | (x >>> (32 - sh)))) | 0;
                a = t;
            }
            h[0] = (h[0] + a) | 0; h[1] = (h[1] + bb) | 0; h[2] = (h[2] + c) | 0; h[3] = (h[3] + d) | 0;
        }
        var out = "";
        for (i = 0; i < 16; i++)
            out += String.fromCharCode((h[i >> 2] >>> ((i % 4) * 8)) & 0xff);
        return out;
    }

    function hmac_md5_hex(key, data) {
        key = utf8(key);
        if (key.length > 64)
            key = md5(key);
        var inner = "", outer = "";
        for (var i = 0; i < 64; i++) {
            var c = i < key.length ? key.charCodeAt(i) : 0;
            inner += String.fromCharCode(c ^ 0x36);
            outer += String.fromCharCode(c ^ 0x5c);
        }
        var mac = md5(outer + md5(inner + utf8(data))), hex = "";
        for (i = 0; i < mac.length; i++)
            hex += ("0" + mac.charCodeAt(i).toString(16)).slice(-2);
        return hex.toUpperCase();
    }

    // The "key=value" lines of a reply.
    function lines(text) {
        var out = {};
        text.split("\r\n").forEach(function (line) {
            var eq = line.indexOf("=");
            if (eq > 0)
                out[line.substring(0, eq)] = line.substring(eq + 1);
        });
        return out;
    }

    function get(url, done) {
        var request = new XMLHttpRequest();
        request.onload = function () { done(lines(request.responseText)); };
        request.onerror = function () { done({}); };
        request.open("GET", url);
        request.send();
    }

    // Calls done(true) once logged in; the private key stays in this tab's session storage.
    function login(user, password, done) {
        var name = encodeURIComponent(user);
        get("/common/authentication.cgi?act=request&username=" + name, function (challenge) {
            if (challenge.LoginResult !== "OK")
                return done(false);
            var key = hmac_md5_hex(challenge.PublicKey + password, challenge.Challenge);
            var proof = hmac_md5_hex(key, challenge.Challenge);
            get("/common/authentication.cgi?act=login&username=" + name + "&loginpassword=" + proof, function (r) {
                if (r.LoginResult !== "success")
                    return done(false);
                sessionStorage.setItem("kirop_key", key);
                done(true);
            });
        });
    }

    var last_ts = 0;
    // path_and_query with its ts (13 digits, rising) and sid (over the ts and the path).
    function sign(path_and_query) {
        var key = sessionStorage.getItem("kirop_key") || "";
        var ts = Math.max(Date.now(), last_ts + 1);
        last_ts = ts;
        var path = path_and_query.split("?")[0];
        var join = path_and_query.indexOf("?") < 0 ? "?" : "&";
        return path_and_query + join + "ts=" + ts + "&sid=" + hmac_md5_hex(key, ts + path);
    }

    return { login: login, sign: sign, hmac_md5_hex: hmac_md5_hex };
})();
