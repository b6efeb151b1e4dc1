/* Plates are kept upper-case in Cyrillic whatever keyboard layout they were typed
   in: the Latin letters that look like the twelve letters of a Russian plate become
   those letters. Stored plates are converted here; a plate whose conversion would
   make it equal to another car's is left as it is (both cars stay), and a note of it
   goes to the upgrade log through UPGRADE_NOTES. */

;------------------------------ EXCEPTIONS ------------------------------
CREATE EXCEPTION PLATE_TAKEN 'Автомобиль с таким гос. номером уже есть в справочнике';

COMMIT;

-- The plate check of every new car looks a plate up.
CREATE INDEX AUTO_GOSNUM ON AUTO (GOSNUM);

COMMIT;

;------------------------------ UPGRADE NOTES ---------------------------
-- What an upgrade file wants the shop to know; the program moves the notes to the upgrade log.
CREATE TABLE UPGRADE_NOTES (
  NOTE_DATE TIMESTAMP DEFAULT 'NOW',
  NOTE      VARCHAR(1000)
);

COMMIT;

;------------------------------ fnPlate ---------------------------------
SET TERM ^ ;
CREATE OR ALTER FUNCTION fnPlate (
  P VARCHAR(32))
RETURNS VARCHAR(32)
AS
BEGIN
  IF (P IS NULL) THEN
    RETURN NULL;
  P = UPPER(TRIM(P));
  P = REPLACE(P, 'A', 'А'); P = REPLACE(P, 'B', 'В'); P = REPLACE(P, 'E', 'Е');
  P = REPLACE(P, 'K', 'К'); P = REPLACE(P, 'M', 'М'); P = REPLACE(P, 'H', 'Н');
  P = REPLACE(P, 'O', 'О'); P = REPLACE(P, 'P', 'Р'); P = REPLACE(P, 'C', 'С');
  P = REPLACE(P, 'T', 'Т'); P = REPLACE(P, 'Y', 'У'); P = REPLACE(P, 'X', 'Х');
  RETURN P;
END^
SET TERM ; ^

COMMIT;

;------------------------------ stored plates ---------------------------
SET TERM ^ ;
EXECUTE BLOCK
AS
  DECLARE ID   INTEGER;
  DECLARE OLDP VARCHAR(32);
  DECLARE NEWP VARCHAR(32);
BEGIN
  FOR SELECT ID, GOSNUM, fnPlate(GOSNUM) FROM AUTO
      WHERE GOSNUM IS NOT NULL
      INTO :ID, :OLDP, :NEWP
  DO
    IF (NEWP IS DISTINCT FROM OLDP) THEN
    BEGIN
      IF (EXISTS (SELECT ID FROM AUTO A WHERE A.ID <> :ID AND fnPlate(A.GOSNUM) = :NEWP)) THEN
        INSERT INTO UPGRADE_NOTES (NOTE)
        VALUES ('Гос. номер «' || :OLDP || '» оставлен как был: как «' || :NEWP ||
                '» он совпал бы с номером другого автомобиля. Оба автомобиля сохранены; объедините их вручную.');
      ELSE
        UPDATE AUTO SET GOSNUM = :NEWP WHERE ID = :ID;
    END
END^
SET TERM ; ^

COMMIT;
