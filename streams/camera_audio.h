// Camera audio to listeners (receive.cgi, fromserver.cgi): one producer takes the audio
// encoder's pieces and appends each to every listener's ring. Series above 5 read the encoder
// from its Unix socket through a capture thread, older ones from a SysV block under a semaphore.
#pragma once
#include "camcgi/httpd.h"
#include "streams/stream_conn.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <netinet/in.h>

extern "C" int receive_cgi_in(const char *method, const char *url, httpd_fd *conn, const char *authorization,
                              int content_length);

namespace camcgi {

constexpr int kAudioRingSize = 7200;
constexpr int kAudioPieceSize = 7200;
constexpr char kAudioBoundary[] = "==QELTAUDIOBOUNDARY==";
constexpr char kAudioCapturePath[] = "/tmp/aenc_info/pipe";

struct AudioConn : StreamConn {
    struct sockaddr_in peer = {};
    char httptype[32] = {};  // "singlepart" or another reply form
};

// The audio encoder's block of series up to 5, as the encoder lays it out.
struct AudioEncBlock {
    uint8_t data[kAudioPieceSize];
    int32_t length;    // bytes of data waiting
    int32_t attached;  // set to 1 by the library when it attaches
    int32_t consumed;  // 1 once the library has taken the data
    int32_t sem_id;    // the semaphore guarding the block
};
static_assert(sizeof(AudioEncBlock) == 7216);

struct AudioPiece {
    uint8_t *data;
    int offset;
    int length;
};

extern StreamKind audio_kind;

// 0 listed (also when already listed), -1 when memory runs out.
int add_audio_receive(int fd, FILE *stream, char *httptype);
int audio_receive_client_num();
// Ends the producer and its capture and drops every listener, before the library goes.
void stop_camera_audio();
int check_exist_audio_conn(int fd, FILE *stream);
// The MIME type of an encoding name (out: at least 32 bytes); "" for an unknown one.
void check_audio_mime(char *out, const char *encoding);
// The type the producer announces: "audio/raw" on series above 5, else by the encoding setting.
void audio_mime_type(char *out);
bool audio_series_above_5();

// Ring operations on a listener, under audio_kind's mutex.
int send_audio_data(AudioConn *conn, const void *bytes, int length);
int avail_audio_send_buf(const AudioConn *conn);
void audio_conn_write(void *unused, void *context);
void check_audio_conn_alive(void *unused, void *context);
void drop_audio_conn(AudioConn *conn);
// Queues head (may be empty) and piece to every listener, the heads chosen by what each was sent.
void audio_send_piece(const char *mime, const uint8_t *piece, int length);

// The encoder by series. audio_enc: 0 or 4 with data in the piece, -5 no data yet, -7 lock
// failure, -15 capture not running.
int audio_enc_init();
int audio_enc(AudioPiece *piece);
void audio_enc_stop();

int audio_enc_init_v6();
int audio_enc_v6(AudioPiece *piece);
void audio_enc_stop_v6();
// Bytes the capture thread holds for the producer.
int audio_capture_fill();
// Whether a capture thread still runs (a stopped one ends within a second).
bool audio_capture_running();

int audio_enc_init_v5(int block_key, int sem_key);
int audio_enc_v5(AudioPiece *piece);
void audio_enc_stop_v5();

}  // namespace camcgi
