"""The Windows installer and uninstaller (scripts/build-windows.sh), run silently in a Wine prefix, as a user
or a deployment tool would: what they install and register, that they change nothing while Talvex runs or
when the installed version is newer, that an upgrade keeps the settings, the pages' language, and the
signed build.

Environment, besides wine.py's:
    TALVEX_WINDOWS_INSTALLER  the NSIS installer; the tests skip without it
    TALVEX_CPACK              CPack, which the signing test runs again on the Windows build folder
"""

import os
import re
import shutil
import subprocess
import sys
import time
import unittest
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "install"))
from presenter import MENU_CLOSE, is_overtime  # noqa: E402
from talvex_e2e import kill_group, wait_until  # noqa: E402
from test_windows_resources import RT_GROUP_ICON, WINDOWS_ICON_SIZES, group_icon_sizes, read_pe_resources  # noqa: E402
from windows_tests import WineTestCase  # noqa: E402
from wine import RegistryValue, windows_exe  # noqa: E402

UNINSTALL_KEY = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvex"
REFUSED = 2               # the exit code of an installer or uninstaller that changed nothing
MARK = b"talvex-test-mark"  # appended to an installed talvex.exe, so that any rewrite of it shows


def installer_path() -> str:
    installer = os.environ.get("TALVEX_WINDOWS_INSTALLER", "")
    if not os.path.isfile(installer):
        raise unittest.SkipTest(f"no installer (TALVEX_WINDOWS_INSTALLER={installer!r}); run scripts/build-windows.sh")
    return installer


class InstallerTestCase(WineTestCase):
    """The per-user installer run in the class's prefix; what it installs, registers and leaves."""

    def setUp(self) -> None:
        super().setUp()
        self.installer = installer_path()
        prefix = self.prefix
        self.folder = prefix.unix_path(prefix.expand(r"%LOCALAPPDATA%\Programs\Talvex"))
        self.shortcut = prefix.unix_path(prefix.expand(r"%APPDATA%\Microsoft\Windows\Start Menu\Programs\Talvex.lnk"))
        self.addCleanup(self.remove_installation)

    def remove_installation(self) -> None:
        prefix = self.prefix
        prefix.exe = None
        shutil.rmtree(self.folder, ignore_errors=True)
        self.shortcut.unlink(missing_ok=True)
        prefix.run(["reg", "delete", UNINSTALL_KEY, "/f"], check=False)

    def run_installer(self, expected: int, installer: str | None = None) -> None:
        result = self.prefix.run([installer or self.installer, "/S"], check=False, timeout=180)
        self.assertEqual(result.returncode, expected, f"installer's exit code; {result.stdout}{result.stderr}")

    def entry(self) -> dict[str, RegistryValue] | None:
        return self.prefix.registry(UNINSTALL_KEY)

    def uninstall(self, expected: int) -> None:
        """Runs the uninstaller as the uninstall entry's QuietUninstallString says."""
        command = self.entry()["QuietUninstallString"].data  # type: ignore[index]
        match = re.fullmatch(r'"([^"]+)" (.*)', command)
        self.assertIsNotNone(match, command)
        result = self.prefix.run([match.group(1), *match.group(2).split(" ")], check=False, timeout=180)
        self.assertEqual(result.returncode, expected, f"uninstaller's exit code; {result.stdout}{result.stderr}")

    def mark_installed_program(self) -> bytes:
        """Appends bytes the packaged program does not end with (Windows ignores what follows a PE
        image), so that a program written again by the installer shows; gives the marked bytes."""
        exe = self.folder / "talvex.exe"
        with open(exe, "ab") as out:
            out.write(MARK)
        return exe.read_bytes()

    def installed_state(self) -> dict[str, object]:
        """Everything an install or uninstall that was refused must leave as it was."""
        exe = self.folder / "talvex.exe"
        return {
            "program": exe.read_bytes() if exe.exists() else None,
            "uninstaller": (self.folder / "Uninstall.exe").exists(),
            "entry": self.entry(),
            "shortcut": self.shortcut.read_bytes() if self.shortcut.exists() else None,
        }

    def start_installed(self):
        self.prefix.exe = self.prefix.windows_path(self.folder / "talvex.exe")
        try:
            return self.open_strip()
        finally:
            self.prefix.exe = None

    def close(self, program, wid) -> None:
        self.choose(self.open_menu(program, wid), MENU_CLOSE)
        self.wait_exit(program)


class WindowsInstallerTest(InstallerTestCase):

    def test_silent_install_start_and_uninstall_for_the_current_user(self):
        prefix = self.prefix
        self.run_installer(0)
        folder, shortcut = self.folder, self.shortcut
        self.assertTrue((folder / "talvex.exe").is_file(), sorted(p.name for p in folder.parent.glob("*/*")))
        self.assertTrue(shortcut.is_file(), shortcut)
        entry = self.entry()
        uninstaller = prefix.windows_path(folder / "Uninstall.exe")
        install_location = prefix.windows_path(folder)
        self.assertEqual({name: entry[name] for name in ("DisplayName", "DisplayVersion", "Publisher", "URLInfoAbout",
                                                           "DisplayIcon", "InstallLocation", "UninstallString",
                                                           "QuietUninstallString", "VersionMajor", "VersionMinor")}, {
            "DisplayName": RegistryValue("REG_SZ", "Talvex"),
            "DisplayVersion": RegistryValue("REG_SZ", "2022.601"),
            "Publisher": RegistryValue("REG_SZ", "quorvy"),
            "URLInfoAbout": RegistryValue("REG_SZ", "https://talvex.example/"),
            "DisplayIcon": RegistryValue("REG_SZ", prefix.windows_path(folder / "talvex.exe")),
            "InstallLocation": RegistryValue("REG_SZ", install_location),
            "UninstallString": RegistryValue("REG_SZ", f'"{uninstaller}" _?={install_location}'),
            "QuietUninstallString": RegistryValue("REG_SZ", f'"{uninstaller}" /S _?={install_location}'),
            "VersionMajor": RegistryValue("REG_DWORD", "0x7e6"),
            "VersionMinor": RegistryValue("REG_DWORD", "0x259")})
        # The uninstaller, which NSIS writes at install time, has the program's icon at every size, for
        # the uninstall entry and Explorer.
        (group,) = [r for r in read_pe_resources((folder / "Uninstall.exe").read_bytes()) if r.type == RT_GROUP_ICON]
        self.assertEqual(group_icon_sizes(group.data), [(s, s) for s in WINDOWS_ICON_SIZES])
        # The size in KiB that Windows shows, rounded up from the installed files'.
        installed = sum(p.stat().st_size for p in folder.iterdir())
        self.assertEqual(entry["EstimatedSize"].kind, "REG_DWORD")
        self.assertIn(int(entry["EstimatedSize"].data, 16), range(installed // 1024, installed // 1024 + 3))

        # The installed program runs, and leaves its settings.
        program, wid = self.start_installed()
        self.session.wait_reading(wid, is_overtime, timeout=15)
        self.close(program, wid)
        self.assertEqual(prefix.settings(), {"cs": "1"})

        # The uninstaller hands over to a copy of itself, so its end is seen in the files it removes.
        self.uninstall(0)
        wait_until(lambda: not folder.exists() and not shortcut.exists(), 60,
                   message="the uninstaller to remove the program and its shortcut")
        self.assertIsNone(self.entry())
        self.assertEqual(prefix.settings(), {"cs": "1"}, "the settings stay for a later install")

    def test_install_and_uninstall_while_talvex_runs_change_nothing(self):
        self.run_installer(0)
        self.mark_installed_program()
        before = self.installed_state()
        program, wid = self.start_installed()

        self.run_installer(REFUSED)
        self.assertEqual(self.installed_state(), before, "an install over the running program")
        self.uninstall(REFUSED)
        # A handed-over uninstaller would act a moment later.
        time.sleep(3)
        self.assertEqual(self.installed_state(), before, "an uninstall while the program runs")
        self.assertTrue(program.is_running(), program.log())
        self.close(program, wid)

        # A copy running from elsewhere (the portable zip's) is seen by its mutex alone.
        program, wid = self.open_strip()
        self.run_installer(REFUSED)
        self.assertEqual(self.installed_state(), before, "an install while a portable copy runs")
        self.close(program, wid)

        # Once it is closed, both go through.
        self.run_installer(0)
        self.assertFalse((self.folder / "talvex.exe").read_bytes().endswith(MARK), "the program was not replaced")
        self.uninstall(0)
        wait_until(lambda: not self.folder.exists() and not self.shortcut.exists(), 60,
                   message="the uninstaller to remove the program and its shortcut")
        self.assertIsNone(self.entry())

    def test_older_version_refused_and_upgrade_keeps_the_settings(self):
        prefix = self.prefix
        cases = [
            # (installed version as the entry records it, expected exit code)
            ("2099.1", REFUSED),     # a newer one installed: this one would be a downgrade
            ("2022.1000", REFUSED),  # numbered part by part, not as a decimal fraction
            ("2022.601", 0),         # the same again: a repair
            ("2021.12", 0),          # an upgrade
        ]
        settings = {"time": "45", "left": "6000", "top": "3000", "cs": "3"}
        for installed, expected in cases:
            with self.subTest(installed=installed):
                self.run_installer(0)
                prefix.run(["reg", "add", UNINSTALL_KEY, "/v", "DisplayVersion", "/d", installed, "/f"])
                prefix.write_settings(settings)
                marked = self.mark_installed_program()
                before = self.installed_state()
                self.run_installer(expected)
                if expected == REFUSED:
                    self.assertEqual(self.installed_state(), before)
                else:
                    self.assertEqual(self.entry()["DisplayVersion"].data, "2022.601")  # type: ignore[index]
                    self.assertNotEqual((self.folder / "talvex.exe").read_bytes(), marked)
                self.assertEqual(prefix.settings(), settings)
                self.remove_installation()

    def test_pages_in_the_display_language(self):
        # Wine takes the display language from the locale; Chinese needs one generated here.
        locales = self.session.tmp / "locales"
        locales.mkdir(exist_ok=True)
        for name in ("zh_CN", "en_US", "de_DE"):
            subprocess.run(["localedef", "-i", name, "-f", "UTF-8", str(locales / f"{name}.UTF-8")], check=True,
                           capture_output=True, timeout=120)
        # German stands for any display language the installer has no pages for.
        cases = [("zh_CN.UTF-8", "Talvex 安装"), ("en_US.UTF-8", "Talvex Setup"), ("de_DE.UTF-8", "Talvex Setup")]
        for locale, title in cases:
            with self.subTest(locale=locale):
                env = self.session.env({**self.prefix.env(), "LANG": locale, "LC_ALL": locale,
                                        "LOCPATH": str(locales)})
                log = self.session.tmp / "interactive-installer.log"
                process = self.session._spawn([self.prefix.wine, self.installer], env=env, log=log)
                try:
                    # NSIS ends its captions with a space.
                    self.session.wait_window(title + " ", timeout=60)
                    self.snapshot(f"installer-{locale}")
                finally:
                    kill_group(process)
                self.session.wait_no_window(title + " ", timeout=30)



ROOT = Path(__file__).resolve().parents[2]
SIGN = ROOT / "scripts" / "sign-windows.sh"


class WindowsSigningTest(InstallerTestCase):
    """The build signed with a throwaway self-signed certificate made here: the packages are made again
    by CPack from the Windows build folder, into a folder of the test's own, with the certificate given
    as scripts/build-windows.sh passes it on."""

    def setUp(self) -> None:
        super().setUp()
        for tool in ("osslsigncode", "openssl"):
            if shutil.which(tool) is None:
                self.fail(f"{tool} is not installed (scripts/setup.sh --test installs it)")
        self.build = Path(windows_exe()).parent
        self.work = self.session.tmp / "signing"
        self.work.mkdir(exist_ok=True)
        self.certificate, self.pkcs12 = self.work / "certificate.pem", self.work / "certificate.p12"
        key = self.work / "key.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key),
                        "-out", str(self.certificate), "-days", "2", "-subj", "/CN=Talvex test signer",
                        "-addext", "extendedKeyUsage=codeSigning"], check=True, capture_output=True, timeout=60)
        subprocess.run(["openssl", "pkcs12", "-export", "-inkey", str(key), "-in", str(self.certificate),
                        "-out", str(self.pkcs12), "-passout", "pass:throwaway secret"],
                       check=True, capture_output=True, timeout=60)

    def signing_env(self, password: str = "throwaway secret") -> dict:
        env = dict(os.environ)
        env.update({"TALVEX_SIGN_PKCS12": str(self.pkcs12), "TALVEX_SIGN_PASSWORD": password})
        env.pop("TALVEX_SIGN_TIMESTAMP", None)  # no network here
        return env

    def assert_signed(self, path: Path) -> None:
        result = subprocess.run(["osslsigncode", "verify", "-CAfile", str(self.certificate), "-in", str(path)],
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(result.returncode, 0, f"{path.name}: {result.stdout}{result.stderr}")
        self.assertIn("Signature verification: ok", result.stdout, path.name)
        self.assertIn("Talvex test signer", result.stdout, path.name)

    def test_the_program_the_uninstaller_and_the_installer_are_signed(self):
        out = self.work / "packages"
        cpack = os.environ.get("TALVEX_CPACK") or "cpack"
        result = subprocess.run([cpack, "-G", "NSIS;ZIP", "--config", str(self.build / "CPackConfig.cmake"),
                                 "-B", str(out)], env=self.signing_env(), capture_output=True, text=True,
                                timeout=900)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr[-3000:])
        (installer,) = out.glob("talvex-*-windows-x64.exe")
        (archive,) = out.glob("talvex-*-windows-x64.zip")
        self.assert_signed(installer)
        with zipfile.ZipFile(archive) as package:
            package.extract("talvex.exe", self.work / "zip")
        self.assert_signed(self.work / "zip" / "talvex.exe")

        # The uninstaller exists once the installer has written it.
        self.run_installer(0, installer=str(installer))
        self.assert_signed(self.folder / "talvex.exe")
        self.assert_signed(self.folder / "Uninstall.exe")
        # Signed, the program still starts.
        program, wid = self.start_installed()
        self.close(program, wid)

    def test_signing_script(self):
        # (label, environment, expected exit code, whether the file is then signed)
        cases = [
            ("no certificate: an unsigned build", {"TALVEX_SIGN_PKCS12": None}, 0, False),
            ("the wrong password", {"TALVEX_SIGN_PASSWORD": "wrong"}, 1, False),
            ("a certificate file that is not there", {"TALVEX_SIGN_PKCS12": str(self.work / "none.p12")}, 1, False),
            ("the certificate", {}, 0, True),
        ]
        for label, changes, expected, signed in cases:
            with self.subTest(label):
                target = self.work / "talvex.exe"
                shutil.copyfile(windows_exe(), target)
                original = target.read_bytes()
                env = self.signing_env()
                for name, value in changes.items():
                    if value is None:
                        env.pop(name, None)
                    else:
                        env[name] = value
                result = subprocess.run([str(SIGN), str(target)], env=env, capture_output=True, text=True,
                                        timeout=120)
                self.assertEqual(result.returncode, expected, result.stdout + result.stderr)
                if signed:
                    self.assert_signed(target)
                else:
                    self.assertEqual(target.read_bytes(), original, "a failed or skipped signing changed the file")
                self.assertEqual(sorted(p.name for p in self.work.glob("talvex.exe*")), ["talvex.exe"])


if __name__ == "__main__":
    unittest.main()
