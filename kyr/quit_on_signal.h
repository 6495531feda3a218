#pragma once

namespace kyr::cli {

// Makes SIGINT and SIGTERM end the event loop (QCoreApplication::quit) rather
// than the process, so files are closed whole and connections end in order.
// Call once, after the QCoreApplication exists.
void QuitOnSignals();

}  // namespace kyr::cli
