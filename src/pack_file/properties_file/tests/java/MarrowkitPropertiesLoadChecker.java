// Loads every file of a directory with java.util.Properties, the way mods
// read properties files, and prints one line per file, in name order:
// the name, a tab, then either "ERROR " and the exception's message, or
// every pair sorted by key as hexadecimal UTF-16 "key:value;" groups.
// Files are decoded as windows-1252 in the WHATWG form, where the five
// bytes the code page leaves undefined stand for the C1 controls of the
// same value.
import java.io.File;
import java.io.StringReader;
import java.nio.charset.Charset;
import java.nio.file.Files;
import java.util.Arrays;
import java.util.Properties;
import java.util.TreeMap;

public class MarrowkitPropertiesLoadChecker {
  public static void main(String[] args) throws Exception {
    char[] table = new char[256];
    Charset cp1252 = Charset.forName("windows-1252");
    for (int b = 0; b < 256; b++) {
      String s = new String(new byte[] {(byte) b}, cp1252);
      table[b] = s.charAt(0) == '\uFFFD' ? (char) b : s.charAt(0);
    }
    File[] files = new File(args[0]).listFiles();
    Arrays.sort(files);
    StringBuilder out = new StringBuilder();
    for (File file : files) {
      byte[] bytes = Files.readAllBytes(file.toPath());
      char[] text = new char[bytes.length];
      for (int i = 0; i < bytes.length; i++) text[i] = table[bytes[i] & 0xFF];
      out.append(file.getName()).append('\t');
      Properties properties = new Properties();
      try {
        properties.load(new StringReader(new String(text)));
      } catch (IllegalArgumentException e) {
        out.append("ERROR ").append(e.getMessage()).append('\n');
        continue;
      }
      TreeMap<String, String> sorted = new TreeMap<>();
      for (String key : properties.stringPropertyNames()) sorted.put(key, properties.getProperty(key));
      sorted.forEach((key, value) -> out.append(hex(key)).append(':').append(hex(value)).append(';'));
      out.append('\n');
    }
    System.out.print(out);
  }

  private static String hex(String s) {
    StringBuilder out = new StringBuilder();
    for (int i = 0; i < s.length(); i++) out.append(String.format("%04x", (int) s.charAt(i)));
    return out.toString();
  }
}
