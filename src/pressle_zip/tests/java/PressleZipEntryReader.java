// Reads every entry of a ZIP file the way the game reads packs
// (java.util.zip.ZipFile) and prints one line per entry: the hex of the
// name's UTF-8 bytes, the number of bytes read and their CRC-32 as
// computed here. Exits non-zero when the archive or an entry cannot be read.
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.util.Enumeration;
import java.util.zip.CRC32;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

public class PressleZipEntryReader {
  public static void main(String[] args) throws Exception {
    StringBuilder out = new StringBuilder();
    try (ZipFile zip = new ZipFile(args[0])) {
      Enumeration<? extends ZipEntry> entries = zip.entries();
      byte[] buffer = new byte[65536];
      while (entries.hasMoreElements()) {
        ZipEntry entry = entries.nextElement();
        CRC32 crc = new CRC32();
        long size = 0;
        try (InputStream in = zip.getInputStream(entry)) {
          int n;
          while ((n = in.read(buffer)) > 0) {
            crc.update(buffer, 0, n);
            size += n;
          }
        }
        for (byte b : entry.getName().getBytes(StandardCharsets.UTF_8)) {
          out.append(String.format("%02x", b & 0xFF));
        }
        out.append(' ').append(size).append(' ').append(String.format("%08x", crc.getValue())).append('\n');
      }
    }
    System.out.print(out);
  }
}
