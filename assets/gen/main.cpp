// hx_assetgen: draws the terminal's screen images, writes its sounds and its GUI
// server's start-up screen into the installed tree at build time.
//
//   hx_assetgen images <catalogue> <font file> <Parts folder>
//   hx_assetgen sounds <sound list> <Sound folder>
//   hx_assetgen start <start screen source> <start.xml>

#include "Catalogue.h"
#include "Painter.h"
#include "Sounds.h"
#include "StartScreen.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace
{

// Writes through a temporary name so a reader never sees half a file.
void writeFileAtomically(const fs::path& target, const char* data, size_t size)
{
    fs::create_directories(target.parent_path());
    // The temporary file lies beside the target, so the rename stays within one file system. Its
    // name depends on the target alone: two threads must not write the same target at once.
    const fs::path tmp = target.string() + ".tmp";
    {
        // The inner block closes the stream, and so flushes it, before the rename puts the file in
        // place.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(data, static_cast<std::streamsize>(size));
        if (!out)
            throw CatalogueError(tmp.string() + ": cannot be written");
    }
    fs::rename(tmp, target);
}

// Cairo calls this repeatedly with successive chunks; closure is the std::string that collects
// them.
cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::string*>(closure);
    out->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Worker threads share the read-only catalogue, an atomic index and an error list under a mutex.
// Returns 0 if every image was written, otherwise 1, which becomes the exit code.
int drawImages(const std::string& catalogueFile, const std::string& font, const fs::path& outDir)
{
    const Catalogue cat = readCatalogue(catalogueFile);
    std::atomic<size_t> next{0};
    std::mutex errorsLock;
    std::vector<std::string> errors;
    auto worker = [&] {
        try {
            // Built inside the thread because a Painter must not be shared. If construction
            // throws, the outer handler records it and this worker takes no images; an exception
            // leaving the thread function would end the process.
            Painter painter(cat, font);
            // next++ hands each index to exactly one worker, so fast threads simply take more
            // images. Each worker stops at its first index past the end.
            for (size_t i = next++; i < cat.images.size(); i = next++) {
                const ImageEntry& image = cat.images[i];
                try {
                    cairo_surface_t* surface = painter.paint(image);
                    std::string png;
                    const cairo_status_t st
                        = cairo_surface_write_to_png_stream(surface, appendPng, &png);
                    // Destroyed before the status check, so a failed encoding does not leak the
                    // surface.
                    cairo_surface_destroy(surface);
                    if (st != CAIRO_STATUS_SUCCESS)
                        throw CatalogueError(image.path + ": PNG encoding failed");
                    const fs::path target = outDir / fs::u8path(image.path);
                    writeFileAtomically(target, png.data(), png.size());
                    // The GUI server never refreshes its converted copy of a
                    // picture; drop it so the new picture is drawn.
                    fs::remove(target.string() + ".4444");
                } catch (const std::exception& e) {
                    // Caught per image, so one faulty entry does not stop the rest and a single
                    // run reports all the faulty images it meets.
                    std::lock_guard<std::mutex> g(errorsLock);
                    errors.push_back(e.what());
                }
            }
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> g(errorsLock);
            errors.push_back(e.what());
        }
    };
    // hardware_concurrency may return 0 when the count is unknown: 0 gives 1 thread, 4 gives 4 and
    // 32 gives 8.
    const unsigned n = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < n; ++i)
        threads.emplace_back(worker);
    // After the joins no worker is left to touch errors, so it is read without the lock.
    for (std::thread& t : threads)
        t.join();
    for (const std::string& e : errors)
        std::cerr << e << "\n";
    return errors.empty() ? 0 : 1;
}

int writeSounds(const std::string& listFile, const fs::path& outDir)
{
    // The whole list is parsed before the first file is written, so a faulty line leaves the Sound
    // folder untouched.
    for (const SoundEntry& s : readSoundList(listFile)) {
        const std::vector<char> wav = renderWav(s);
        writeFileAtomically(outDir / fs::u8path(s.path), wav.data(), wav.size());
    }
    return 0;
}

int writeStartScreen(const std::string& sourceFile, const fs::path& target)
{
    std::ifstream in(sourceFile, std::ios::binary);
    if (!in)
        throw CatalogueError(sourceFile + ": cannot be read");
    std::ostringstream source;
    source << in.rdbuf();
    // Encoding comes before writing, so a rejected source leaves an existing target as it was. An
    // empty source fails here too, as it has no request.
    const std::string request = encodeStartScreen(source.str(), sourceFile);
    writeFileAtomically(target, request.data(), request.size());
    return 0;
}

} // namespace

// Exit codes are 0 for success, 1 for a failed run and 2 for wrong usage. argc counts the program
// name, so images with its three arguments needs 5; a wrong count falls through to the usage text.
int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "images" && argc == 5)
            return drawImages(argv[2], argv[3], fs::u8path(argv[4]));
        if (mode == "sounds" && argc == 4)
            return writeSounds(argv[2], fs::u8path(argv[3]));
        if (mode == "start" && argc == 4)
            return writeStartScreen(argv[2], fs::u8path(argv[3]));
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: hx_assetgen images <catalogue> <font> <Parts folder>\n"
                 "       hx_assetgen sounds <sound list> <Sound folder>\n"
                 "       hx_assetgen start <source> <start.xml>\n";
    return 2;
}
