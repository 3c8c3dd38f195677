#include "platform/link_state.h"

#include "platform/files.h"

extern "C" int check_lan(void)
{
    // The kernel's carrier flag of the wired interface: "1\n" while a cable carries a link.
    auto carrier = read_file("/sys/class/net/eth0/carrier");
    return carrier && !carrier->empty() && (*carrier)[0] == '1' ? 1 : 0;
}
