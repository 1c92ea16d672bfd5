#include "patients/record.h"

bool Record::isPhoto() const
{
    for (const char *suffix : {".png", ".bmp", ".jpg"}) {
        if (file.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool Record::isVideo() const
{
    return !isPhoto() && file.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive);
}
