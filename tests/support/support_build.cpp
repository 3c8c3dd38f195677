// Keeps the test support library non-empty.
namespace camcgi_test_support {}
