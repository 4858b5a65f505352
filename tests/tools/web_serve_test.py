#!/usr/bin/env python3
"""tools/web-serve: the site's files and nothing else, gzip twins when asked
for, on 127.0.0.1 at the port it prints."""
import gzip
import http.client
import os
import subprocess
import sys
import tempfile
import unittest

SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'web-serve')


class WebServe(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        root = cls.tmp.name
        cls.site = os.path.join(root, 'site')
        os.makedirs(os.path.join(cls.site, 'icons'))
        with open(os.path.join(root, 'secret.txt'), 'w') as f:
            f.write('outside')
        with open(os.path.join(cls.site, 'index.html'), 'w') as f:
            f.write('<!doctype html>page')
        cls.js = b'var x = 1;\n' * 100
        with open(os.path.join(cls.site, 'facet.js'), 'wb') as f:
            f.write(cls.js)
        with open(os.path.join(cls.site, 'facet.js.gz'), 'wb') as f:
            f.write(gzip.compress(cls.js))
        with open(os.path.join(cls.site, 'facet.wasm'), 'wb') as f:
            f.write(b'\0asm')
        with open(os.path.join(cls.site, 'icons', 'a.png'), 'wb') as f:
            f.write(b'png')
        os.symlink(os.path.join(root, 'secret.txt'), os.path.join(cls.site, 'link.txt'))
        cls.server = subprocess.Popen([sys.executable, SERVE, cls.site], stdout=subprocess.PIPE, text=True)
        line = cls.server.stdout.readline()
        prefix = 'serving http://127.0.0.1:'
        assert line.startswith(prefix), line
        cls.port = int(line[len(prefix):].rstrip().rstrip('/'))

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait()
        cls.tmp.cleanup()

    def get(self, path, gzip_ok=False):
        conn = http.client.HTTPConnection('127.0.0.1', self.port, timeout=10)
        headers = {'Accept-Encoding': 'gzip, deflate'} if gzip_ok else {}
        conn.request('GET', path, headers=headers)
        r = conn.getresponse()
        body = r.read()
        conn.close()
        return r, body

    def test_files_and_their_types(self):
        r, body = self.get('/')
        self.assertEqual((r.status, body), (200, b'<!doctype html>page'))
        self.assertTrue(r.getheader('Content-Type').startswith('text/html'))
        r, body = self.get('/facet.wasm')
        self.assertEqual((r.status, r.getheader('Content-Type')), (200, 'application/wasm'))
        r, _ = self.get('/icons/a.png?v=2')
        self.assertEqual(r.status, 200)
        r, _ = self.get('/icons/')
        self.assertEqual(r.status, 404, 'a folder without an index')

    def test_gzip_twin_only_when_accepted(self):
        r, body = self.get('/facet.js', gzip_ok=True)
        self.assertEqual(r.getheader('Content-Encoding'), 'gzip')
        self.assertEqual(gzip.decompress(body), self.js)
        r, body = self.get('/facet.js')
        self.assertIsNone(r.getheader('Content-Encoding'))
        self.assertEqual(body, self.js)
        r, _ = self.get('/index.html', gzip_ok=True)
        self.assertIsNone(r.getheader('Content-Encoding'), 'no twin, the file as it is')

    def test_nothing_outside_the_site(self):
        for path in ['/../secret.txt', '/%2e%2e/secret.txt', '/icons/../../secret.txt', '/icons/%2E%2E/%2E%2E/secret.txt',
                     '/..%2fsecret.txt', '/link.txt', '/facet.js%00.png', '/%ff', '/..\\secret.txt',
                     '//' + self.tmp.name + '/secret.txt', 'http://x/../secret.txt']:
            r, body = self.get(path)
            self.assertEqual(r.status, 404, path)
            self.assertNotIn(b'outside', body, path)


if __name__ == '__main__':
    unittest.main()
