<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>Network camera</title>
<link rel="stylesheet" href="/newui/css/style.css">
<script type="text/javascript" src="/asp/var.js"></script>
<script type="text/javascript" src="/js/Kirop.js"></script>
</head>
<body>
<h1 id="heading">Network camera</h1>
<p>Model <span id="model"></span>, firmware <span id="firmware"></span></p>
<form id="login">
<p><label>User name <input id="username" name="username" autocomplete="username"></label></p>
<p><label>Password <input id="password" name="password" type="password" autocomplete="current-password"></label></p>
<p><button id="submit" type="submit">Log in</button></p>
</form>
<p id="result"></p>
<script type="text/javascript">
document.getElementById("model").textContent = prodnbr;
document.getElementById("firmware").textContent = firmware;
document.getElementById("login").onsubmit = function (event) {
    event.preventDefault();
    var result = document.getElementById("result");
    result.textContent = "Logging in";
    Kirop.login(document.getElementById("username").value, document.getElementById("password").value, function (ok) {
        if (!ok) {
            result.textContent = "The user name or the password is wrong.";
            return;
        }
        window.location.href = "/newui/asp/view.asp";
    });
};
</script>
</body>
</html>
