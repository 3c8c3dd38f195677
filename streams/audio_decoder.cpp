#include "streams/audio_decoder.h"

#include "platform/syslog.h"
#include "streams/g711.h"
#include "streams/g726.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <neaacdec.h>
#include <new>

namespace {
constexpr int kFixedFrame = 800;
constexpr int kAacRate = 8000;
constexpr int kAacChannels = 2;

int decode_aac(AudioDecoder *d, unsigned char *frame, int size, int16_t *out, int *out_len)
{
    if (!d->codec_state && !d->format_error) {
        NeAACDecHandle h = NeAACDecOpen();
        if (!h)
            return -1;
        NeAACDecConfigurationPtr config = NeAACDecGetCurrentConfiguration(h);
        config->defSampleRate = kAacRate;
        config->outputFormat = FAAD_FMT_16BIT;
        config->useOldADTSFormat = 1;
        config->dontUpSampleImplicitSBR = 1;
        NeAACDecSetConfiguration(h, config);
        unsigned long rate = 0;
        unsigned char channels = 0;
        d->codec_state = h;
        if (NeAACDecInit(h, frame, static_cast<unsigned long>(size), &rate, &channels) < 0 || rate != kAacRate ||
            channels != kAacChannels)
            d->format_error = 1;
    }
    if (d->format_error) {
        sys_log(LOG_ERR, "AAC format is incorrect.\n");
        return -1;
    }
    NeAACDecFrameInfo info;
    void *samples = NeAACDecDecode(static_cast<NeAACDecHandle>(d->codec_state), &info, frame,
                                   static_cast<unsigned long>(size));
    if (info.error > 0) {
        printf("==> %s\n", NeAACDecGetErrorMessage(info.error));
        return -1;
    }
    if (!samples || info.samples == 0) {
        *out_len = 0;
        return 0;
    }
    int bytes = static_cast<int>(info.samples) * 2;
    if (bytes / 2 > *out_len)
        return -1;  // would not fit the caller's buffer
    *out_len = audioChannelConv2to1(static_cast<const int16_t *>(samples), bytes, out);
    return 0;
}
}  // namespace

extern "C" {

int adec_init(AudioDecoder **out, int *codec)
{
    auto *d = static_cast<AudioDecoder *>(calloc(1, sizeof(AudioDecoder)));
    if (!d) {
        printf("%s: malloc fail.\n", "adec_init");
        return -1;
    }
    d->codec = *codec;
    if (d->codec == 2 || d->codec == 3) {
        auto *state = new (std::nothrow) G726State;
        if (!state) {
            printf("%s: malloc (G726EncHdl) fail.\n", "adec_init");
            free(d);
            return -1;
        }
        g726_init(state, d->codec == 2 ? 32000 : 24000);
        d->codec_state = state;
    }
    *out = d;
    return 0;
}

int ADTS_get_frame_length(const unsigned char *buf, int len, int *frame_len)
{
    if (!buf || len < 7)
        return -1;
    for (int at = 0; len - at >= 7; ++at) {
        if (buf[at] != 0xFF || (buf[at + 1] & 0xF0) != 0xF0)
            continue;
        int n = (buf[at + 3] & 0x03) << 11 | buf[at + 4] << 3 | buf[at + 5] >> 5;
        if (n > len - at)
            return -1;  // the frame has not all come yet
        *frame_len = n;
        return 0;
    }
    return -1;
}

int adec_get_inframe(AudioDecoder *d, unsigned char *frame, int *size)
{
    int n = 0;
    if (d->codec >= 1 && d->codec <= 8)
        n = kFixedFrame;
    else if (d->codec != 9 || ADTS_get_frame_length(d->input, d->input_length, &n) != 0)
        return -1;
    if (*size < n || d->input_length < n)
        return -1;
    memcpy(frame, d->input, static_cast<size_t>(n));
    d->input_length -= n;
    memmove(d->input, d->input + n, static_cast<size_t>(d->input_length));
    *size = n;
    return 0;
}

int adec_decode(AudioDecoder *d, const unsigned char *in, int in_len, int16_t *out, int *out_len)
{
    if (in && in_len > 0) {
        if (d->input_length + in_len > kDecoderInputMax) {
            printf("%s: buffer is too small.\n", "adec_decode");
            return -1;
        }
        memcpy(d->input + d->input_length, in, static_cast<size_t>(in_len));
        d->input_length += in_len;
    }
    unsigned char frame[kDecoderInputMax];
    int size = sizeof frame;
    if (adec_get_inframe(d, frame, &size) != 0)
        return -1;
    int capacity = *out_len;
    switch (d->codec) {
    case 1:
    case 6:
    case 7:
    case 10:
        if (2 * size > capacity)
            return -1;
        *out_len = d->codec == 1 || d->codec == 6 ? g711_ulaw_decode(frame, size, out)
                                                  : g711_alaw_decode(frame, size, out);
        return 0;
    case 2:
    case 3: {
        auto *state = static_cast<G726State *>(d->codec_state);
        if (size * 8 / state->bits * 2 > capacity)
            return -1;
        *out_len = g726_decode_ex(state, frame, size, out);
        return 0;
    }
    case 4:
    case 5:
    case 8:
        if (size > capacity)
            return -1;
        memcpy(out, frame, static_cast<size_t>(size));
        *out_len = size;
        return 0;
    case 9:
        return decode_aac(d, frame, size, out, out_len);
    default:
        return -1;
    }
}

int audioChannelConv2to1(const int16_t *in, int n, int16_t *out)
{
    int m = n / 2;
    int copied = 0;
    for (int i = 0; i < m; ++i)
        if ((m - i) % 2 == 1)
            out[copied++] = in[i];
    return 2 * copied;
}

int adec_release(AudioDecoder **decoder)
{
    AudioDecoder *d = *decoder;
    if (!d)
        return 0;
    if (d->codec_state) {
        if (d->codec == 9) {
            NeAACDecClose(static_cast<NeAACDecHandle>(d->codec_state));
        } else {
            g726_cleanup(static_cast<G726State *>(d->codec_state));
            delete static_cast<G726State *>(d->codec_state);
        }
    }
    free(d);
    *decoder = nullptr;
    return 0;
}

}  // extern "C"
