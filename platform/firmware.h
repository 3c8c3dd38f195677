// The platform's firmware checksum test and flash writer, and the encoder's stop test the
// upgrade makes to quiet the camera (the storage release is in platform/storage_media.h).
#pragma once
#include <string>
#include <vector>

extern "C" {
// 1000 when package (length bytes) is a whole sound, signed package; then header_length is the
// header's size and writer_argument the images' length. A null package of length 0 stands for
// the package the current request streamed into the image files: 1000 only when that request
// verified it. 1011 otherwise. Both ints are set in every case.
int valid_firmware_checksum(const void *package, int length, int *header_length, int *writer_argument);
// Writes the first writer_argument bytes of image (the images) to flash: 1000 written, 1010 not.
// The simulated camera keeps them in <root>/.sim/flash.bin; a number in <root>/.sim/flash_result
// is answered instead, without writing.
int firmware_upgrade(const void *image, int length, int writer_argument);
// Non-zero once the video encoder has stopped.
int check_venc_stop(void);
}

// The streaming receiver's word on the package of the current request: cleared when it starts,
// set when every CRC and the signature verified. Read once by valid_firmware_checksum.
void firmware_note_streamed_package(bool verified);

// Calls the simulated camera recorded, in order: "firmware_upgrade <length> <writer argument>",
// "check_venc_stop" (also in <root>/.sim/firmware.log).
std::vector<std::string> firmware_recorded_calls();
void firmware_clear_recorded();
