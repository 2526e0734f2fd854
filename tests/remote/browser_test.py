#!/usr/bin/env python3
"""The remote view's page in headless Chromium, against TervelDryer on dryer-sim.

Drives Chromium through chromedriver's WebDriver HTTP interface with the standard
library only: the page shows the live screen and values, a warning in the simulator
turns it red within two seconds, a lost link shows as lost, and at a phone's width
nothing is wider than the screen. Everything listens on loopback only.
"""
import argparse
import base64
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from reliability import sim_command  # noqa: E402

FAILURES = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        FAILURES.append(what)
    return condition


def find_program(env_name, names):
    configured = os.environ.get(env_name)
    if configured:
        return configured
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    for path in ('/usr/bin/chromium', '/usr/lib/chromium/chromium'):
        if os.path.exists(path) and 'chromium' in names:
            return path
    return None


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def wait_for(condition, timeout, step=0.1):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()




class WebDriver:
    def __init__(self, port):
        self.base = 'http://127.0.0.1:%d' % port
        self.session = None

    def call(self, method, path, body=None, timeout=30):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={'Content-Type': 'application/json'})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as r:
                return json.loads(r.read() or b'{}').get('value')
        except urllib.error.HTTPError as e:
            raise RuntimeError('%s %s: %s' % (method, path, e.read()[:500])) from None

    def start(self, chromium, profile):
        args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--user-data-dir=' + profile, '--window-size=800,900']
        if os.geteuid() == 0:
            args.append('--no-sandbox')  # Chromium's sandbox refuses to run as root
        value = self.call('POST', '/session', {'capabilities': {'alwaysMatch': {
            'browserName': 'chrome', 'goog:chromeOptions': {'binary': chromium, 'args': args}}}})
        self.session = value['sessionId']

    def cmd(self, method, path, body=None):
        return self.call(method, '/session/%s%s' % (self.session, path), body)

    def go(self, url):
        self.cmd('POST', '/url', {'url': url})

    def js(self, script, *args):
        return self.cmd('POST', '/execute/sync', {'script': script, 'args': list(args)})

    def cdp(self, command, params):
        return self.cmd('POST', '/goog/cdp/execute', {'cmd': command, 'params': params})

    def screenshot(self, path):
        with open(path, 'wb') as f:
            f.write(base64.b64decode(self.cmd('GET', '/screenshot')))

    def quit(self):
        if self.session:
            try:
                self.call('DELETE', '/session/' + self.session, timeout=10)
            except Exception:
                pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--terminal', required=True)
    parser.add_argument('--sim', required=True)
    options = parser.parse_args()

    chromium = find_program('CHROMIUM', ['chromium', 'chromium-browser', 'google-chrome'])
    driver_binary = find_program('CHROMEDRIVER', ['chromedriver'])
    if not chromium or not driver_binary:
        print('chromium or chromedriver not found (set CHROMIUM / CHROMEDRIVER)')
        return 1

    work = tempfile.mkdtemp(prefix='remote-browser-')
    shots = os.environ.get('REMOTE_BROWSER_SHOTS')
    processes = []
    driver = None
    try:
        control = os.path.join(work, 'control')
        link = os.path.join(work, 'tty')
        sim = subprocess.Popen([options.sim, '--link', link, '--log', os.path.join(work, 'frames.log'),
                                '--control', control], stdout=subprocess.DEVNULL,
                               stderr=open(os.path.join(work, 'sim.err'), 'w'))
        processes.append(sim)
        if not check(wait_for(lambda: os.path.exists(link) and os.path.exists(control), 5), 'the simulator starts'):
            return 1
        root = os.path.join(work, 'root')
        err_path = os.path.join(work, 'terminal.err')
        env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
        terminal = subprocess.Popen([options.terminal, '--port', link, '--root', root, '--remote', '127.0.0.1:0'],
                                    stdout=subprocess.DEVNULL, stderr=open(err_path, 'w'), env=env)
        processes.append(terminal)

        def listening():
            m = re.search(r'listening on 127\.0\.0\.1 port (\d+)', open(err_path).read())
            return int(m.group(1)) if m else None
        port = wait_for(listening, 10)
        if not check(port is not None, 'the terminal serves the remote view'):
            print(open(err_path).read())
            return 1
        token = open(os.path.join(root, 'remote-token')).read().strip()
        base = 'http://127.0.0.1:%d' % port

        driver_port = free_port()
        chromedriver = subprocess.Popen([driver_binary, '--port=%d' % driver_port, '--allowed-ips=127.0.0.1'],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(chromedriver)
        driver = WebDriver(driver_port)
        wait_for(lambda: _reachable(driver_port), 10)
        driver.start(chromium, os.path.join(work, 'profile'))

        # Without the token the page says how to get in, and shows nothing of the dryer.
        driver.go(base + '/')
        check('A token is needed' in driver.js('return document.body.innerText'), 'no token: 401 text only')

        driver.go(base + '/?token=' + token)
        check(driver.js('return location.href') == base + '/', 'the token is dropped from the address')
        check(driver.js('return document.cookie') == '', 'the cookie is out of the script\'s reach')
        check(wait_for(lambda: driver.js("return document.getElementById('screen').naturalWidth") == 640, 5),
              'the live screen shows (640 px wide)')
        sim_command(control, 'setbe16 191 213')
        check(wait_for(lambda: driver.js("return document.getElementById('moistureIn').textContent") == '21.3 %', 5),
              'the moisture in from the simulator shows (21.3 %)')
        first_src = driver.js("return document.getElementById('screen').src")
        check(wait_for(lambda: driver.js("return document.getElementById('screen').src") != first_src, 3),
              'the screen is refreshed')
        check(not driver.js("return document.body.classList.contains('alarm')"), 'a running dryer is not red')
        if shots:
            driver.screenshot(os.path.join(shots, 'running.png'))

        sim_command(control, 'warn 14 5')
        start = time.monotonic()
        red = wait_for(lambda: driver.js(
            "return document.body.classList.contains('alarm') && document.getElementById('banner').className === 'alarm'"
            " && document.title.startsWith('\u26a0')"), 3, step=0.05)
        took = time.monotonic() - start
        check(red and took < 2.0, 'a warning turns the page red within 2 s (%.2f s)' % took)
        check('\u26a0' in driver.js('return document.title'), 'the tab title shows the warning')
        if shots:
            driver.screenshot(os.path.join(shots, 'warning.png'))
        sim_command(control, 'clear')
        check(wait_for(lambda: not driver.js("return document.body.classList.contains('alarm')"), 3),
              'clearing the warning takes the red away')

        sim_command(control, 'silence 30')
        check(wait_for(lambda: driver.js("return document.getElementById('link').textContent") == 'LOST', 16),
              'a lost link shows as lost')
        check(driver.js("return document.body.classList.contains('alarm') && /LOST/.test(document.title)"),
              'a lost link turns the page red and names it in the title')

        driver.cdp('Emulation.setDeviceMetricsOverride',
                   {'width': 390, 'height': 844, 'deviceScaleFactor': 3, 'mobile': True})
        time.sleep(0.5)
        widths = driver.js("""
            const w = window.innerWidth;
            let widest = document.documentElement.scrollWidth;
            for (const e of document.querySelectorAll('body *'))
              widest = Math.max(widest, Math.ceil(e.getBoundingClientRect().right));
            return [w, widest];""")
        check(widths[0] == 390 and widths[1] <= widths[0], 'at 390 px nothing is wider than the screen (%s)' % widths)
        if shots:
            driver.screenshot(os.path.join(shots, 'phone.png'))
    finally:
        if driver:
            driver.quit()
        for p in reversed(processes):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
        if not os.environ.get('DRYER_SIM_KEEP'):
            shutil.rmtree(work, ignore_errors=True)
    print('%d failure(s)' % len(FAILURES))
    return 1 if FAILURES else 0


def _reachable(port):
    try:
        with urllib.request.urlopen('http://127.0.0.1:%d/status' % port, timeout=1):
            return True
    except Exception:
        return False


if __name__ == '__main__':
    sys.exit(main())
