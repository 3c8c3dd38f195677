// Helpers of the browser plug-in player; this web root shows video without a plug-in.
function ocx_available() {
    return false;
}
