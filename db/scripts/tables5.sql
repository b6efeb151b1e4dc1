/* Money and percentages in double precision, every stored amount rounded to
   kopecks, and each order line keeping the price it was sold at.
   Single-precision values widen exactly; rounding them once here gives the
   amounts the program has always shown. Safe to run again should a later
   file of the same upgrade fail. */

;------------------------------ DOUBLE PRECISION ------------------------
ALTER TABLE SERV
  ALTER COLUMN PRICE TYPE DOUBLE PRECISION,
  ALTER COLUMN NDS TYPE DOUBLE PRECISION,
  ALTER COLUMN SUMM TYPE DOUBLE PRECISION,
  ALTER COLUMN PAYVALUE TYPE DOUBLE PRECISION;

ALTER TABLE PAY
  ALTER COLUMN DEBT TYPE DOUBLE PRECISION,
  ALTER COLUMN PAYMENT TYPE DOUBLE PRECISION,
  ALTER COLUMN DEBTBALANCE TYPE DOUBLE PRECISION;

ALTER TABLE SALARY
  ALTER COLUMN PERCENT TYPE DOUBLE PRECISION,
  ALTER COLUMN SUMM TYPE DOUBLE PRECISION;

COMMIT;

;------------------------------ ORDSERV: THE LINE'S OWN PRICE -----------
SET TERM ^ ;
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                   WHERE RDB$RELATION_NAME = 'ORDSERV' AND RDB$FIELD_NAME = 'PRICE')) THEN
    EXECUTE STATEMENT 'ALTER TABLE ORDSERV
                         ADD PRICE DOUBLE PRECISION,
                         ADD NDS DOUBLE PRECISION,
                         ADD SUMM DOUBLE PRECISION,
                         ADD PAYOUT INTEGER,
                         ADD PAYVALUE DOUBLE PRECISION';
END^
SET TERM ; ^

COMMIT;

;------------------------------ ROUNDING THE STORED VALUES --------------
-- Stored as they were shown: kopecks for money, four places for percentages.
-- A fixed pay-out (PAYOUT other than 1) is money, a percentage pay-out is not.
ALTER TRIGGER UPD_SERV INACTIVE;
COMMIT;

UPDATE SERV
   SET PRICE = ROUND(PRICE, 2),
       NDS = ROUND(NDS, 4),
       SUMM = ROUND(SUMM, 2),
       PAYVALUE = CASE WHEN PAYOUT = 1 THEN ROUND(PAYVALUE, 4) ELSE ROUND(PAYVALUE, 2) END;
UPDATE PAY
   SET DEBT = ROUND(DEBT, 2),
       PAYMENT = ROUND(PAYMENT, 2),
       DEBTBALANCE = ROUND(DEBTBALANCE, 2);
UPDATE SALARY
   SET PERCENT = ROUND(PERCENT, 4),
       SUMM = ROUND(SUMM, 2);
COMMIT;

-- Lines written before this upgrade take today's price list, once.
UPDATE ORDSERV OS
   SET PRICE = (SELECT S.PRICE FROM SERV S WHERE S.ID = OS.ID_SERV),
       NDS = (SELECT S.NDS FROM SERV S WHERE S.ID = OS.ID_SERV),
       SUMM = (SELECT S.SUMM FROM SERV S WHERE S.ID = OS.ID_SERV),
       PAYOUT = (SELECT S.PAYOUT FROM SERV S WHERE S.ID = OS.ID_SERV),
       PAYVALUE = (SELECT S.PAYVALUE FROM SERV S WHERE S.ID = OS.ID_SERV)
 WHERE OS.PRICE IS NULL AND OS.ID_SERV IS NOT NULL;
COMMIT;

;------------------------------ TRIGGERS --------------------------------
SET TERM ^ ;
ALTER TRIGGER INS_SERV
AS
BEGIN
  IF (NEW.ID IS NULL) THEN
    NEW.ID = GEN_ID(GEN_SERV, 1);
  -- SUMM is never taken from the caller: it is the price with VAT, in kopecks
  NEW.PRICE = ROUND(NEW.PRICE, 2);
  NEW.SUMM = ROUND((100 + NEW.NDS) / 100 * NEW.PRICE, 2);
END^

ALTER TRIGGER UPD_SERV ACTIVE
AS
BEGIN
  NEW.PRICE = ROUND(NEW.PRICE, 2);
  NEW.SUMM = ROUND((100 + NEW.NDS) / 100 * NEW.PRICE, 2);
END^

/* A line takes its service's price, VAT, sum and pay-out rule when it gets
   its service, and keeps them: a later change to the price list reaches new
   lines only. */
CREATE OR ALTER TRIGGER PRICE_ORDSERV FOR ORDSERV
ACTIVE BEFORE INSERT OR UPDATE POSITION 1
AS
BEGIN
  IF (INSERTING AND NEW.PRICE IS NULL
      OR UPDATING AND NEW.ID_SERV IS DISTINCT FROM OLD.ID_SERV) THEN
  BEGIN
    NEW.PRICE = NULL;
    NEW.NDS = NULL;
    NEW.SUMM = NULL;
    NEW.PAYOUT = NULL;
    NEW.PAYVALUE = NULL;
    SELECT PRICE, NDS, SUMM, PAYOUT, PAYVALUE
      FROM SERV
     WHERE ID = NEW.ID_SERV
      INTO NEW.PRICE, NEW.NDS, NEW.SUMM, NEW.PAYOUT, NEW.PAYVALUE;
  END
END^
SET TERM ; ^

COMMIT;
