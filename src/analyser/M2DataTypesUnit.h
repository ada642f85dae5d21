#pragma once

#include <QtGlobal>

// Ordinals are stored and used as icon indexes: keep the order.
enum class TQualityRating : quint8 { qrNotScanned, qrGood, qrMedium, qrPoor, qrBad };
