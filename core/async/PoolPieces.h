#pragma once

#include <QtGlobal>

#include <functional>

namespace talvor {

// Runs `work(begin, end)` over the pieces of [0, count), `pieceSize` long (the last one may be
// shorter), on the calling thread and on threads of the global pool that are idle right now.
// It never waits for a pool task that has not started, so it finishes also when the caller is
// itself a task of the pool or the pool has a single thread: then the caller does every piece.
// Each piece runs once; `work` must be safe to call from several threads at once.
void runPoolPieces(qsizetype count, qsizetype pieceSize, const std::function<void(qsizetype, qsizetype)> &work);

} // namespace talvor
