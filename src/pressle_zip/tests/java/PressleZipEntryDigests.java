// Reads every entry of each ZIP file named on the command line with
// java.util.zip.ZipFile, the reader the game uses, in one JVM. For archive
// number i (from 0) it prints "archive i", then one line per entry, sorted:
//   hex of the name's UTF-8 bytes <SPACE> bytes read <SPACE> SHA-256 (hex)
// or, when the archive or an entry cannot be read, one line
//   error <exception>
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.security.MessageDigest;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Enumeration;
import java.util.List;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

public class PressleZipEntryDigests {
  private static String hex(byte[] bytes) {
    StringBuilder out = new StringBuilder();
    for (byte b : bytes) out.append(String.format("%02x", b & 0xFF));
    return out.toString();
  }

  private static List<String> digests(String path) throws Exception {
    List<String> lines = new ArrayList<>();
    try (ZipFile zip = new ZipFile(path)) {
      Enumeration<? extends ZipEntry> entries = zip.entries();
      byte[] buffer = new byte[65536];
      while (entries.hasMoreElements()) {
        ZipEntry entry = entries.nextElement();
        MessageDigest digest = MessageDigest.getInstance("SHA-256");
        long length = 0;
        try (InputStream in = zip.getInputStream(entry)) {
          for (int n; (n = in.read(buffer)) > 0; ) {
            digest.update(buffer, 0, n);
            length += n;
          }
        }
        lines.add(hex(entry.getName().getBytes(StandardCharsets.UTF_8)) + " " + length + " " + hex(digest.digest()));
      }
    }
    Collections.sort(lines);
    return lines;
  }

  public static void main(String[] args) {
    StringBuilder out = new StringBuilder();
    for (int i = 0; i < args.length; i++) {
      out.append("archive ").append(i).append('\n');
      try {
        for (String line : digests(args[i])) out.append(line).append('\n');
      } catch (Exception e) {
        out.append("error ").append(e).append('\n');
      }
    }
    System.out.print(out);
  }
}
