// Decode results into the stop flag and the warning box.
#include "decode_result.h"

#include "control/operation_control.h"

void ReportDecodeResult(DecodedFormat format, DecodeResult& recorded, DecodeResult met) {
    // Compared before `recorded` is overwritten, so a result equal to the one already recorded
    // counts as already shown and its message box is skipped.
    const bool shown = recorded == met;
    recorded = met;
    if (format == DecodedFormat::gif) {
        if (met == DecodeResult::endOfData) {
            if (!shown) MessageAlert("Premature EOF Found");
            // The GIF stop flag is set on every call, repeats included; only the message is held
            // back.
            StopRequested = -1;
        } else if (met == DecodeResult::badData) {
            StopRequested = 1;
        }
        return;
    }
    if (shown) return;
    if (met == DecodeResult::endOfData) MessageAlert("Premature EOF found.");
    else if (met == DecodeResult::badData) MessageAlert("Invalid PCX file");
}
