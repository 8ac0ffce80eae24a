// Compiled into every program that saves workbooks (an interface source of
// tovimo_xlsx), so that the definition below stands in the program itself.
//
// libxlsxwriter deflates every part of a workbook at zlib's default level and
// has no setting for it; for a 40-sheet workbook that took about a fifth of
// the whole command. It reaches zlib through minizip's call of deflateInit2_,
// which the program defines first (exported, so that minizip finds it): the
// call goes on to zlib's own with the fastest level where the default was
// asked for. The parts stay plain deflate streams, about a quarter larger.
// It also asks for less of zlib's working memory: a part's few tens of
// kilobytes of XML compress as small with a hash table of 4096 entries as
// with the default 32768, which zlib clears for every part.
// Only a workbook's parts are raw deflate streams (negative window bits, as
// a zip file holds them): libharu's PDF streams reach deflateInit2_ through
// zlib's deflateInit_, with the zlib wrapper, and keep the level and memory
// they ask for, so that a PDF stays small.
#include <dlfcn.h>
#include <zlib.h>

extern "C" int deflateInit2_(z_streamp stream, int level, int method, int window_bits,
                             int memory_level, int strategy, const char* version, int stream_size) {
    using Init = int (*)(z_streamp, int, int, int, int, int, const char*, int);
    static const auto zlib_own = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "deflateInit2_"));
    if (zlib_own == nullptr) return Z_VERSION_ERROR;
    if (window_bits >= 0) {
        return zlib_own(stream, level, method, window_bits, memory_level, strategy, version,
                        stream_size);
    }
    constexpr int kPartMemoryLevel = 5;  // 2^(5 + 7) hash entries
    return zlib_own(stream, level == Z_DEFAULT_COMPRESSION ? Z_BEST_SPEED : level, method,
                    window_bits, memory_level < kPartMemoryLevel ? memory_level : kPartMemoryLevel,
                    strategy, version, stream_size);
}
