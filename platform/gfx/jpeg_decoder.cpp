// JPEG decoding with libjpeg-turbo, fed from the byte source; bad data ends in a null result, never in exit().
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <memory>
#include <vector>

#include "platform/gfx/decoders.h"
#include "platform/image.h"

namespace plat::gfx {

namespace {

// Progressive files with endless scans can keep the decoder busy for ages on a few bytes; real pictures need
// a handful.
constexpr int MaxScans = 500;
constexpr long MaxDecoderMemory = 256L * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr base;  // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf jump;
};

struct SourceManager {
    jpeg_source_mgr base;  // first, as above
    ByteSource* bytes;
};

// Everything the decoding needs, kept outside the function that calls setjmp: a longjmp back into that function
// then skips no destructor and loses no value kept in a register.
struct JpegJob {
    jpeg_decompress_struct info{};
    ErrorManager error{};
    SourceManager source{};
    jpeg_progress_mgr progress{};
    bool created = false;
    std::int32_t maxWidth = 0;
    std::int32_t maxHeight = 0;
    std::vector<JSAMPLE> row;
    Bitmap* out = nullptr;  // owned by decodeJpeg
};

[[noreturn]] void failDecoding(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

void discardMessage(j_common_ptr /*info*/) {}

void limitScans(j_common_ptr info) {
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > MaxScans) {
        failDecoding(info);
    }
}

void initSource(j_decompress_ptr /*info*/) {}
void termSource(j_decompress_ptr /*info*/) {}

boolean fillInput(j_decompress_ptr info) {
    auto* source = reinterpret_cast<SourceManager*>(info->src);
    const std::span<const std::uint8_t> chunk = source->bytes->nextChunk();
    // Running dry means the file is cut short; there is no point guessing the rest.
    if (chunk.empty()) ERREXIT(info, JERR_INPUT_EOF);
    source->base.next_input_byte = chunk.data();
    source->base.bytes_in_buffer = chunk.size();
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr& source = *info->src;
    auto remaining = static_cast<unsigned long>(count);
    while (remaining > source.bytes_in_buffer) {
        remaining -= source.bytes_in_buffer;
        source.bytes_in_buffer = 0;
        fillInput(info);
    }
    source.next_input_byte += remaining;
    source.bytes_in_buffer -= remaining;
}

// The only function with setjmp: it holds no object with a destructor and no local used after a jump.
bool runJpeg(JpegJob& job) {
    if (setjmp(job.error.jump)) return false;
    jpeg_create_decompress(&job.info);
    job.created = true;
    job.info.src = &job.source.base;
    job.info.progress = &job.progress;
    job.info.mem->max_memory_to_use = MaxDecoderMemory;
    if (jpeg_read_header(&job.info, TRUE) != JPEG_HEADER_OK) return false;
    if (job.info.image_width == 0 || job.info.image_height == 0) return false;
    if (job.info.image_width > JDIMENSION(job.maxWidth) || job.info.image_height > JDIMENSION(job.maxHeight)) {
        return false;
    }
    if (!imageSizeAllowed(job.info.image_width, job.info.image_height)) return false;
    job.info.out_color_space = JCS_RGB;
    if (!jpeg_start_decompress(&job.info) || job.info.output_components != 3) return false;
    job.row.resize(std::size_t(job.info.output_width) * 3);
    job.out = new Bitmap(std::int32_t(job.info.output_width), std::int32_t(job.info.output_height));
    while (job.info.output_scanline < job.info.output_height) {
        const std::int32_t y = std::int32_t(job.info.output_scanline);
        JSAMPROW rows[1] = {job.row.data()};
        if (jpeg_read_scanlines(&job.info, rows, 1) != 1) return false;
        std::uint16_t* out = job.out->row(y);
        for (std::size_t x = 0; x < job.info.output_width; ++x) {
            out[x] = toRgb565(rgb(job.row[3 * x], job.row[3 * x + 1], job.row[3 * x + 2]));
        }
    }
    if (!jpeg_finish_decompress(&job.info)) return false;
    // Warnings mean corrupt data that libjpeg papered over: the picture is not what the file meant.
    return job.error.base.num_warnings == 0;
}

}  // namespace

Bitmap* decodeJpeg(ByteSource& bytes, std::int32_t maxWidth, std::int32_t maxHeight) {
    auto job = std::make_unique<JpegJob>();
    job->info.err = jpeg_std_error(&job->error.base);
    job->error.base.error_exit = failDecoding;
    job->error.base.output_message = discardMessage;
    job->source.base.init_source = initSource;
    job->source.base.fill_input_buffer = fillInput;
    job->source.base.skip_input_data = skipInput;
    job->source.base.resync_to_restart = jpeg_resync_to_restart;
    job->source.base.term_source = termSource;
    job->source.bytes = &bytes;
    job->progress.progress_monitor = limitScans;
    job->maxWidth = maxWidth;
    job->maxHeight = maxHeight;

    const bool decoded = runJpeg(*job);
    std::unique_ptr<Bitmap> out(job->out);
    if (job->created) jpeg_destroy_decompress(&job->info);
    return decoded ? out.release() : nullptr;
}

}  // namespace plat::gfx
