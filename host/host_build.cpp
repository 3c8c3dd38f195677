// Keeps the host object library non-empty while it is being assembled.
namespace camcgi_host_build {}
