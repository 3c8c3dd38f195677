// The simulated camera's storage media, played on the simulated command runner and the platform's
// storage hooks:
// - the SD card: its device nodes are regular files under <root>/dev/, the files of each in
//   <root>/.sim/cards/<node name>/, moved into Storage.S0.MountDir while it is mounted there;
//   mounts and unmounts edit <root>/proc/mounts, whose lines name system paths;
//   "sh /scripts/Partition.sh <node>" makes <node>p1 when missing; mke2fs and mkdosfs empty the
//   card of the device they name; a mounted card's statvfs gives the card's size in 4 KiB
//   blocks, less the blocks its files take;
// - statvfs answers from the lines "<dir> <block size> <total blocks> <available blocks>" of
//   <root>/.sim/statvfs, else with the directory's real figures; "df -k <dir>" prints a header
//   and a line of KiB figures, its source alone on its line when longer than 20 characters;
// - CIFS servers: <root>/.sim/shares/<address>/ answers ping, <address>/<path>/ is a share, and
//   <address>/.account (a login line, a password line) admits that account only, guests when it
//   is missing; an admitted mount adds "//<address>/<path> <dir> cifs rw 0 0", the mount
//   directory standing for the share;
// - iSCSI portals: <root>/.sim/iscsi/<address>/ answers ping and iscsiadm's discovery, each folder
//   in it is a target (name order) with its LUNs lun<N>.img and the one CHAP account of its .chap
//   (user, secret lines). iscsiadm keeps discovery records in /etc/iscsi/send_targets/, node
//   records with their auth values in /etc/iscsi/nodes/ and one session; a login copies each LUN
//   to /dev/sdb, ... with a file per primary partition-table entry and their /proc/partitions
//   lines, a logout removes them. "mount <dev> <dir>" mounts a session device as ext3;
//   Partition.sh gives one of its disks a single partition, and mke2fs empties a mounted one.
#pragma once
#include <cstdint>

void simulate_storage_media();
// Puts a card of bytes into the slot Storage.S0.DeviceNode names, with its first partition
// when partitioned is set.
void sim_insert_sd_card(uint64_t bytes, bool partitioned = true);
// At start: mounts the card's data device on Storage.S0.MountDir when Storage.S0.MountOnBoot is
// "yes", as the camera's start-up does.
void sim_boot_mount_sd_card();
