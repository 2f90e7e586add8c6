/* Writes cmyk.jpg, an 8 x 8 four-component (CMYK) JPEG for
 * image_jpeg_unittest.cc: the decoder must refuse it, since it cannot be
 * turned into RGB rows. Build and run from this directory:
 *   cc make_cmyk_jpeg.c -ljpeg -o /tmp/make_cmyk_jpeg && /tmp/make_cmyk_jpeg
 */
#include <stdio.h>

#include <jpeglib.h>

int main(void) {
  struct jpeg_compress_struct cinfo;
  struct jpeg_error_mgr err;
  JSAMPLE row[8 * 4];
  JSAMPROW rows[1] = {row};
  FILE* out = fopen("cmyk.jpg", "wb");
  int x;
  if (!out) return 1;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out);
  cinfo.image_width = 8;
  cinfo.image_height = 8;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 75, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    for (x = 0; x < 8 * 4; ++x) row[x] = (JSAMPLE)(x * 8 + cinfo.next_scanline * 16);
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  fclose(out);
  return 0;
}
