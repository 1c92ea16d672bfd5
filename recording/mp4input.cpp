/*
 * Opens a file with the demuxer chosen by name beforehand and hands the context over as an owning
 * pointer, on request after reading its streams.
 */
#include "recording/mp4input.h"

#include <QFile>

ffmpeg::FormatContextPtr Mp4Input::open(const QString &file, bool streamInfo, Failure *failure,
                                        int *error)
{
    Failure unused = Failure::None;
    // References stand in for pointers the caller left out, so the steps below set both without
    // testing for null.
    Failure &where = failure ? *failure : unused;
    int code = 0;
    int &why = error ? *error : code;
    where = Failure::None;
    why = 0;
    const AVInputFormat *mp4 = av_find_input_format("mp4");
    ffmpeg::Dictionary options;
    options.set("protocol_whitelist", "file");
    AVFormatContext *opened = nullptr;
    const QByteArray path = QFile::encodeName(file);
    why = mp4 ? avformat_open_input(&opened, path.constData(), mp4, options.slot())
              : AVERROR_DEMUXER_NOT_FOUND;
    if (why < 0) {
        where = Failure::Open;
        return nullptr;
    }
    // Ownership starts only after success.
    ffmpeg::FormatContextPtr context(opened);
    if (streamInfo) {
        why = avformat_find_stream_info(context.get(), nullptr);
        if (why < 0) {
            where = Failure::StreamInfo;
            return nullptr;
        }
    }
    return context;
}
