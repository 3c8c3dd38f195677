// The talk-back decoder: frames an upload's bytes (800-byte frames, or ADTS frames for AAC) and
// turns each frame into 16-bit mono PCM (G.711, G.726, PCM copied, AAC through FAAD2).
#pragma once
#include <cstdint>

constexpr int kDecoderInputMax = 4096;

struct AudioDecoder {
    int codec;                               // the upload codec
    unsigned char input[kDecoderInputMax];   // buffered input not yet decoded
    int input_length;
    void *codec_state;                       // G.726 state (codecs 2, 3) or FAAD2 handle (codec 9)
    int format_error;                        // 1 once an AAC stream was of the wrong format
};

extern "C" {
// 0, or -1 when memory runs out.
int adec_init(AudioDecoder **out, int *codec);
// Appends in (when given) and decodes one frame into out: 0 with *out_len (in: out's capacity
// in bytes; out: the bytes decoded), or -1 (no whole frame, input overflow, bad frame).
int adec_decode(AudioDecoder *decoder, const unsigned char *in, int in_len, int16_t *out, int *out_len);
// Takes one frame from the front of the input: 0 with *size (in: frame's capacity), or -1.
int adec_get_inframe(AudioDecoder *decoder, unsigned char *frame, int *size);
// The length of the first ADTS frame in buf: 0, or -1 (no header, or the frame incomplete).
int ADTS_get_frame_length(const unsigned char *buf, int len, int *frame_len);
// Keeps one sample of each interleaved pair of n bytes: the bytes written.
int audioChannelConv2to1(const int16_t *in, int n, int16_t *out);
int adec_release(AudioDecoder **decoder);
}
