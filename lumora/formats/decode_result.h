// How a decoder's work on the pixel data ended, and the one place such an ending becomes the program's stop
// flag and message box.
#pragma once

enum class DecodeResult {
    ok,         // all the pixel data was read
    endOfData,  // the file ended inside the pixel data
    badData,    // the pixel data breaks the format's rules
    stopped,    // a stop or quit request ended the work
};

enum class DecodedFormat { gif, pcx };

// Records `met` as the decoder's result and turns it into flags and messages: GIF data that ends early shows
// "Premature EOF Found" and sets StopRequested to -1; bad GIF data sets it to 1 without a message; PCX data
// that ends early shows "Premature EOF found.", bad PCX data "Invalid PCX file". A result already recorded
// is not shown a second time.
void ReportDecodeResult(DecodedFormat format, DecodeResult& recorded, DecodeResult met);
