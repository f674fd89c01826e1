// What the channel drop-downs of the passes and the channels panels carry: a channel's source in the high
// bits of an item's data, its slot or buffer in the low ones.
#pragma once

#include "gl/uCanvasBuffers.h"

#include <QChar>
#include <QString>

inline int ChoiceData(TChannelSource source, int index)
{
    return static_cast<int>(source) << 16 | index;
}

// Takes the source and index an item's data names; filter, wrap and flip stay.
inline void SetChannelChoice(TChannelInput& channel, int data)
{
    channel.Source = static_cast<TChannelSource>(data >> 16);
    channel.Index = data & 0xffff;
}

inline QString Letter(int buffer)
{
    return QString(QChar(TCanvasBuffers::Letter(buffer)));
}
