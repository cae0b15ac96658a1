filename in1 'export.txt';

proc format;
  value Page_typef
    0 = "Life Table"
    1 = "Age Conditional"
    2 = "Intermediate Results"
    ;
  value Risk_typef
    0 = "Developing"
    1 = "Dying"
    ;
  value Sexf
    1 = "Male"
    2 = "Female"
    ;
  value Cancer_Sitef
    10 = "Lung, Bronchus"
    20 = "All Sites"
    30 = "Colon"
    ;
  value Age_Intervalf
    0 = "0<=Age<50"
    1 = "50<=Age<85"
    2 = "Age>85"
    ;
run;

data develop dying prevdat;
  /*NOTE: the data file was created using Windows format line delimiter.*/
  /*The TERMSTR=CRLF input option for reading the file in UNIX, requires SAS
  version 9.*/
  infile in1 dsd delimiter = '09'X TERMSTR = CRLF;

  /*NOTE: skipping over field names*/
  if _N_ = 1 then input;
  input Page_type
    Risk_type @;
    if Risk_type = 0 then do;
      input Sex
        Cancer_Site
        Age_Interval
        Prob_First_Cancer_In_Interval
        Prob_OCD_Before_First_Cancer
        Prob_Survive_To_Int_Cancer_Free
        Sc_Beginning_Interval
        So_Beginning_Interval
        ;
    output develop;
  end;
  else if Risk_type = 1 then do;
      input Sex
        Cancer_Site
        Age_Interval
        Prob_Die_From_Cancer_In_Interval
        Prob_OCD_In_Interval
        Prob_Survive_To_Beg_Interval
        Sd_Beginning_Interval
        So_Beginning_Interval
        ;
    output dying;
  end;
  else if Risk_type = 2 then do;
      input Sex
        Cancer_Site
        Age_Interval
        Alive_And_Cancer_Free
        Alive_Beginning_Of_Interval
        Alive_With_Cancer
        Proportion_With_Cancer
        ;
    output prevdat;
  end;
    /*NOTE: skipping over field names*/
    else input;
  label Page_type = "Page type"
    Risk_type = "Risk type"
    Sex = "Sex"
    Cancer_Site = "Cancer Site"
    Age_Interval = "Age Interval"
    Prob_First_Cancer_In_Interval = "Prob. Of First Cancer In Interval"
    Prob_OCD_Before_First_Cancer = "Prob. Of Dying From Other Causes Before First Cancer"
    Prob_Survive_To_Int_Cancer_Free = "Prob. Of Surviving To Beginning Of Interval Cancer Free"
    Sc_Beginning_Interval = "S*c Beginning Interval+"
    So_Beginning_Interval = "S*o Beginning Interval+"
    Prob_OCD_This_Interval = "Prob. Of Dying From Other Causes In Interval"
    Prob_Die_From_Cancer_In_Interval = "Prob. Of Dying From Cancer In Interval"
    Prob_OCD_In_Interval = "Prob. Of Dying From Other Causes In Interval"
    Prob_Survive_To_Beg_Interval = "Prob. Surviving To Beginning Interval"
    Sd_Beginning_Interval = "Sd At Beginning Of Interval+"
    So_Beginning_Interval = "So At Beginning Of Interval+"
    Alive_and_Cancer_Free = "Total Alive and Cancer Free At Beginning of Interval"
    Alive_Beginning_Of_Interval = "Total Alive At Beginning of Interval"
    Alive_With_Cancer = "Total Alive With Cancer At Beginning Of Interval"
    Proportion_With_Cancer = "Proportion With Cancer At Beginning of Interval"
    ;run;