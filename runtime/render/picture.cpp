/*
 * Holds a cairo ARGB32 image surface that starts out white and belongs to exactly one Picture;
 * moving a Picture hands the surface over. Resizing copies the old content to the top-left of a
 * new white surface. Raw pixel access flushes cairo first. PNG writing goes through a temporary
 * file that is renamed into place, and the failure is either returned as text or raised as a
 * run-time error. readPng loads a PNG into a new Picture, and comparePictures counts the pixels
 * whose largest channel difference exceeds a tolerance.
 */
#include "render/picture.h"

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/error.h"
#include "core/system.h"

namespace xb::render {

// Both sides are clamped to at least 1, so a zero or negative size still gives a 1x1 surface.
Picture::Picture(int width, int height) : width_(std::max(1, width)), height_(std::max(1, height)) {
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
  clear({255, 255, 255});
}

Picture::~Picture() {
  if (surface_) cairo_surface_destroy(surface_);
}

// The moved-from object keeps a null surface, which the destructor and move assignment check
// before destroying.
Picture::Picture(Picture&& o) noexcept
    : surface_(o.surface_), width_(o.width_), height_(o.height_) {
  o.surface_ = nullptr;
}

Picture& Picture::operator=(Picture&& o) noexcept {
  if (this != &o) {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = o.surface_;
    width_ = o.width_;
    height_ = o.height_;
    o.surface_ = nullptr;
  }
  return *this;
}

int Picture::stride() const { return cairo_image_surface_get_stride(surface_); }

const unsigned char* Picture::data() const {
  // Flushing makes drawing still pending in cairo visible in the bytes returned.
  cairo_surface_flush(surface_);
  return cairo_image_surface_get_data(surface_);
}

unsigned char* Picture::data() {
  cairo_surface_flush(surface_);
  return cairo_image_surface_get_data(surface_);
}

// The caller owns the returned context and must call cairo_destroy on it.
cairo_t* Picture::context() const { return cairo_create(surface_); }

void Picture::clear(Rgb c) {
  cairo_t* cr = cairo_create(surface_);
  cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
  // The SOURCE operator replaces every pixel, alpha included, instead of blending over what was
  // there.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
}

void Picture::resize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (width == width_ && height == height_) return;
  // The new picture starts white, and the old one is painted at 0,0. Shrinking crops the right and
  // bottom edges; growing leaves the new area white.
  Picture bigger(width, height);
  cairo_t* cr = cairo_create(bigger.surface_);
  cairo_set_source_surface(cr, surface_, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  *this = std::move(bigger);
}

uint32_t Picture::pixel(int x, int y) const {
  // Coordinates outside the picture give 0, the same value as a black pixel.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const unsigned char* row = data() + static_cast<ptrdiff_t>(y) * stride();
  uint32_t v;
  std::memcpy(&v, row + static_cast<ptrdiff_t>(x) * 4, 4);
  // The 4 bytes are read in native order as one ARGB32 word; the mask drops alpha and leaves
  // 0xRRGGBB.
  return v & 0xFFFFFF;
}

namespace {
cairo_status_t writeTo(void* closure, const unsigned char* data, unsigned int length) {
  FILE* f = static_cast<FILE*>(closure);
  // A short write returns a write error, which makes cairo stop writing the PNG.
  return std::fwrite(data, 1, length, f) == length ? CAIRO_STATUS_SUCCESS
                                                   : CAIRO_STATUS_WRITE_ERROR;
}

void raiseWriteError(const std::string& path, int err, const std::string& what) {
  ErrorRef e = makeError(gen::kCreate, "cannot write picture " + path + ": " + what, "writePng");
  e->fileName = path;
  e->osCode = osCodeOfErrno(err);
  e->canDefault = true;
  raiseError(e);
}
}  // namespace

bool Picture::writePng(const std::string& path, std::string& why) const {
  int err = 0;
  std::string what;
  if (writeFile(path, err, what)) return true;
  why = what;
  return false;
}

bool Picture::writePng(const std::string& path) const {
  int err = 0;
  std::string what;
  if (writeFile(path, err, what)) return true;
  raiseWriteError(path, err, what);
  return false;
}

bool Picture::writeFile(const std::string& path, int& err, std::string& what) const {
  cairo_surface_flush(surface_);
  // The temporary name is the path plus ".tmp" plus the process id, so the destination is replaced
  // only once the whole PNG has been written.
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    err = errno;
    what = std::strerror(err);
    return false;
  }
  cairo_status_t st = cairo_surface_write_to_png_stream(surface_, writeTo, f);
  // errno is taken from a stream error or a failed fclose. If only cairo failed, err becomes EIO,
  // and cairo's message is preferred for what.
  err = std::ferror(f) ? errno : 0;
  if (std::fclose(f) != 0 && !err) err = errno;
  if (st != CAIRO_STATUS_SUCCESS || err) {
    std::remove(tmp.c_str());
    if (!err) err = EIO;
    what = st != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(st) : std::strerror(err);
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    err = errno;
    what = std::strerror(err);
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

std::optional<Picture> Picture::readPng(const std::string& path, std::string* why) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  // On failure cairo returns an error surface rather than null, so that surface is destroyed here
  // too.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    if (why) *why = path + ": " + cairo_status_to_string(cairo_surface_status(s));
    cairo_surface_destroy(s);
    return std::nullopt;
  }
  Picture p(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
  cairo_t* cr = cairo_create(p.surface_);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return p;
}

PictureDiff comparePictures(const Picture& a, const Picture& b, int tolerance) {
  PictureDiff d;
  if (a.width() != b.width() || a.height() != b.height()) {
    d.sizeDiffers = true;
    // Different sizes count every pixel of the larger bounds as differing: 10x20 against 12x15
    // gives 12 * 20 = 240, with maxDelta 255.
    d.differing = static_cast<long>(std::max(a.width(), b.width())) *
                  std::max(a.height(), b.height());
    d.maxDelta = 255;
    return d;
  }
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      uint32_t p = a.pixel(x, y), q = b.pixel(x, y);
      int delta = 0;
      // delta is the largest of the three channel differences: 0x102030 against 0x10202A gives 6.
      for (int sh = 0; sh < 24; sh += 8)
        delta = std::max(delta, std::abs(static_cast<int>((p >> sh) & 0xFF) -
                                         static_cast<int>((q >> sh) & 0xFF)));
      if (delta > tolerance) ++d.differing;
      // maxDelta is tracked whether or not the pixel passed the tolerance.
      d.maxDelta = std::max(d.maxDelta, delta);
    }
  return d;
}

}  // namespace xb::render
