/* The cube net made with libvips, as a competent user would write it in C,
 * for the job benchmark: each photo shrunk on load to the face size
 * (vips_thumbnail, which also turns it as its EXIF orientation says), the
 * pieces turned and cut, inserted on a grey background and written as a
 * 24-bit BMP file. The net's layout is the program's, p = FACE_SIZE / 2, the
 * template 8p + 1 pixels square; the octagon, guides, mask and texts the
 * program draws are left out.
 *
 *   bench_vips_net FACE_SIZE OUT.bmp FRONT REAR LEFT RIGHT CENTER TOP
 */
#include <vips/vips.h>

#include <stdio.h>
#include <stdlib.h>

enum { FRONT, REAR, LEFT, RIGHT, CENTER, TOP, FACES };

static void put32(unsigned char *at, unsigned value)
{
	for (int i = 0; i < 4; i++)
		at[i] = (unsigned char) (value >> (8 * i));
}

/* RGB pixels, top row first, as an uncompressed bottom-up 24-bit BMP. */
static int write_bmp(const char *name, const unsigned char *rgb, int width, int height)
{
	const unsigned stride = (3 * (unsigned) width + 3) / 4 * 4;
	unsigned char header[54] = { 'B', 'M' };
	put32(header + 2, 54 + stride * (unsigned) height); /* bfSize */
	put32(header + 10, 54);                             /* bfOffBits */
	put32(header + 14, 40);                             /* biSize */
	put32(header + 18, (unsigned) width);               /* biWidth */
	put32(header + 22, (unsigned) height);              /* biHeight */
	header[26] = 1;                                     /* biPlanes */
	header[28] = 24;                                    /* biBitCount */
	put32(header + 34, stride * (unsigned) height);     /* biSizeImage */
	put32(header + 38, 2835);                           /* biXPelsPerMeter */
	put32(header + 42, 2835);                           /* biYPelsPerMeter */
	FILE *file = fopen(name, "wb");
	unsigned char *row = calloc(stride, 1);
	if (!file || !row || fwrite(header, 1, sizeof header, file) != sizeof header)
		return -1;
	for (int y = height - 1; y >= 0; y--) {
		const unsigned char *pixel = rgb + (size_t) y * 3 * (size_t) width;
		for (int x = 0; x < width; x++) {
			row[3 * x] = pixel[3 * x + 2];
			row[3 * x + 1] = pixel[3 * x + 1];
			row[3 * x + 2] = pixel[3 * x];
		}
		if (fwrite(row, 1, stride, file) != stride)
			return -1;
	}
	free(row);
	return fclose(file);
}

int main(int argc, char **argv)
{
	if (argc != 9) {
		fprintf(stderr, "usage: bench_vips_net FACE_SIZE OUT.bmp FRONT REAR LEFT RIGHT CENTER TOP\n");
		return 2;
	}
	if (VIPS_INIT(argv[0]))
		vips_error_exit(NULL);
	const int s = atoi(argv[1]), p = s / 2, t = 8 * p + 1;
	VipsObject *context = VIPS_OBJECT(vips_image_new());
	VipsImage **face = (VipsImage **) vips_object_local_array(context, FACES);
	VipsImage **piece = (VipsImage **) vips_object_local_array(context, 10);
	VipsImage **net = (VipsImage **) vips_object_local_array(context, 16);
	for (int k = 0; k < FACES; k++) {
		if (vips_thumbnail(argv[3 + k], &face[k], s, "height", s, "size", VIPS_SIZE_FORCE, NULL))
			vips_error_exit(NULL);
	}
	if (vips_rot(face[REAR], &piece[0], VIPS_ANGLE_D180, NULL) || vips_rot(face[LEFT], &piece[1], VIPS_ANGLE_D270, NULL)
		|| vips_rot(face[LEFT], &piece[2], VIPS_ANGLE_D180, NULL) || vips_rot(face[RIGHT], &piece[3], VIPS_ANGLE_D90, NULL)
		|| vips_rot(face[RIGHT], &piece[4], VIPS_ANGLE_D180, NULL)
		|| vips_extract_area(face[TOP], &piece[5], 0, p, s, p, NULL) /* the flaps */
		|| vips_extract_area(face[TOP], &piece[6], 0, 0, s, p, NULL)
		|| vips_extract_area(face[TOP], &piece[7], p, 0, p, s, NULL)
		|| vips_extract_area(face[TOP], &piece[8], 0, 0, p, s, NULL)
		|| vips_black(&piece[9], t, t, "bands", 3, NULL) || vips_linear1(piece[9], &net[0], 1, 140, "uchar", TRUE, NULL))
		vips_error_exit(NULL);
	const struct {
		VipsImage *image;
		int x, y;
	} placed[13] = {
		{ face[CENTER], 3 * p, 3 * p }, { piece[5], 3 * p, 0 }, { piece[6], 3 * p, 7 * p }, { piece[7], 0, 3 * p },
		{ piece[8], 7 * p, 3 * p }, { face[FRONT], 3 * p, p }, { piece[0], 3 * p, 5 * p }, { piece[1], p, 3 * p },
		{ face[LEFT], p, p }, { piece[2], p, 5 * p }, { piece[3], 5 * p, 3 * p }, { face[RIGHT], 5 * p, p },
		{ piece[4], 5 * p, 5 * p },
	};
	for (int i = 0; i < 13; i++) {
		if (vips_insert(net[i], placed[i].image, &net[i + 1], placed[i].x, placed[i].y, NULL))
			vips_error_exit(NULL);
	}
	size_t size;
	unsigned char *rgb = vips_image_write_to_memory(net[13], &size);
	if (!rgb || size != (size_t) t * (size_t) t * 3 || write_bmp(argv[2], rgb, t, t) != 0)
		vips_error_exit("bench_vips_net: can't write %s", argv[2]);
	g_free(rgb);
	g_object_unref(context);
	vips_shutdown();
	return 0;
}
