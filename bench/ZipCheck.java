// Reads a ZIP file as the game reads packs, with java.util.zip.ZipFile:
// every entry is read to its end, and the bytes read must match the size
// and CRC-32 its central directory record gives. Prints each entry's name,
// one a line; exits with status 1 (after a message on standard error) at
// the first entry that does not read back.
//
//   java bench/ZipCheck.java FILE.zip
import java.io.BufferedWriter;
import java.io.InputStream;
import java.io.OutputStreamWriter;
import java.nio.charset.StandardCharsets;
import java.util.Enumeration;
import java.util.zip.CRC32;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

public class ZipCheck {
  public static void main(String[] args) throws Exception {
    BufferedWriter out = new BufferedWriter(new OutputStreamWriter(System.out, StandardCharsets.UTF_8));
    byte[] buffer = new byte[1 << 16];
    try (ZipFile zip = new ZipFile(args[0])) {
      Enumeration<? extends ZipEntry> entries = zip.entries();
      while (entries.hasMoreElements()) {
        ZipEntry entry = entries.nextElement();
        CRC32 crc = new CRC32();
        long size = 0;
        try (InputStream in = zip.getInputStream(entry)) {
          for (int n; (n = in.read(buffer)) > 0; size += n) crc.update(buffer, 0, n);
        }
        if (size != entry.getSize() || crc.getValue() != entry.getCrc()) {
          System.err.printf("%s: entry %s reads %d bytes with CRC-32 %08x; its record says %d bytes, %08x%n", args[0],
              entry.getName(), size, crc.getValue(), entry.getSize(), entry.getCrc());
          System.exit(1);
        }
        out.write(entry.getName());
        out.write('\n');
      }
    } catch (java.io.IOException e) {
      System.err.println(args[0] + ": " + e);
      System.exit(1);
    }
    out.flush();
  }
}
